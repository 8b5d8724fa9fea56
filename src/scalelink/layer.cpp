// Anchor of the scalelink layer library while the layer holds only headers.
namespace zendra::scalelink {}
