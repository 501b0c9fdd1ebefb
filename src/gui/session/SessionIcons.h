#pragma once

#include "view/SessionList.h"

#include <QIcon>

// The five session icons of the lists, by image number (0 multiple logins, 1 digital
// customer, 2 excessive user, 3 ordinary session, 4 combined logins). Drawn once, 16 x 16.
class CSessionIcons {
public:
    static QIcon icon(int image);
    static constexpr int kCount = 5;

    // Marks from outside the table, as the list's rows carry them: no open accounting record,
    // a user who keeps reconnecting.
    enum Mark { Unaccounted = MarkUnaccounted, Flapping = MarkFlapping };
    // The row's icon with a badge for each mark (unaccounted: a red bar at the bottom right,
    // flapping: an orange ring of arrows at the top right); the plain icon without marks.
    static QIcon marked(int image, int marks);
    // What a mark means, for tool tips.
    static QString markText(int marks);
};
