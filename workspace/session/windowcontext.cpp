/*
 * Derives the connection's folder from the context's project folder and connection name.
 */
#include "windowcontext.h"

#include "profiles.h"

namespace quillet {

QString WindowContext::connectionFolder() const
{
    return profiles::connectionFolder(projectFolder, connectionName);
}

} // namespace quillet
