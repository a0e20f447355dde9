#pragma once

#include <QString>

// A per-user folder <base>/<name> that only its owner may enter, for sockets and the like.
// The base is $XDG_RUNTIME_DIR when that is a folder of this user, else the user's cache
// folder. With create, a missing folder is made and an existing one of ours is closed to
// others (mode 0700). Empty when the folder is missing, cannot be made, is not a real
// folder (a link, say) or belongs to someone else.
QString PrivateFolder(const QString& name, bool create);
