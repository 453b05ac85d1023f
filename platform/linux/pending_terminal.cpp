// Temporary stand-in until the real service lands; its owner deletes this file.
#include <cstdlib>
#include "platform/linux/system_terminal.h"
#include "platform/linux/emergency.h"
namespace lpt {
std::unique_ptr<Console> make_system_console() { std::abort(); }
std::unique_ptr<Keyboard> make_system_keyboard() { std::abort(); }
int register_emergency_action(EmergencyAction, void*) { return -1; }
void unregister_emergency_action(int) {}
void run_emergency_actions() {}
void install_signal_handlers() {}
int register_resume_action(EmergencyAction, void*) { return -1; }
void unregister_resume_action(int) {}
}  // namespace lpt
