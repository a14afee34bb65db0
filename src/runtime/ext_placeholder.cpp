// The extension half starts here; its start-up installs the hook handlers.
namespace basic {
void extension_placeholder() {}
} // namespace basic
