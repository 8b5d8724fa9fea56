// Anchor of the channels layer library while the layer holds only headers.
namespace zendra::channels {}
