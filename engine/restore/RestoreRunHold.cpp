/*
 * Releases the hold from a destructor defined here, where CBkRunControl is a complete type.
 */
#include "engine/restore/RestoreRunHold.h"

#include "projects/tasks/CBkRunControl.h"

namespace engine {

RestoreRunHold::~RestoreRunHold() { m_control->ReleaseRestoreHold(m_reloaded); }

}  // namespace engine
