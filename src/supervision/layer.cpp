// Anchor of the supervision layer library while the layer holds only headers.
namespace zendra::supervision {}
