// Anchor of the localisation layer library while the layer holds only headers.
namespace zendra::localisation {}
