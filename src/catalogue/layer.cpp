// Anchor of the catalogue layer library while the layer holds only headers.
namespace zendra::catalogue {}
