#pragma once

#include <QIcon>

// The five session icons of the lists, by image number (0 multiple logins, 1 digital
// customer, 2 excessive user, 3 ordinary session, 4 combined logins). Drawn once, 16 x 16.
class CSessionIcons {
public:
    static QIcon icon(int image);
    static constexpr int kCount = 5;
};
