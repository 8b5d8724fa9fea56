// Anchor of the device simulators library.
namespace zendra::devsim {}
