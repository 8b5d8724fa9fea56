// Anchor of the ui layer library while the layer holds only headers.
namespace zendra::ui {}
