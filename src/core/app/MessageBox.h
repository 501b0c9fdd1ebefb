#pragma once

#include <QString>

#include <functional>

// Messages that the program puts before the user with fixed wording. The desktop program
// shows them in message boxes; the command line writes them to standard error; tests answer
// them. Core code never shows a window itself.
class CMessageBox {
public:
    enum Icon { NoIcon = 0, Stop = 0x10, Question = 0x20, Exclamation = 0x30, Information = 0x40 };
    enum Buttons { Ok = 0, OkCancel = 1, YesNo = 4 };
    enum Answer { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

    using Handler = std::function<int(const QString& text, int icon, int buttons)>;

    // Shows a message and returns the button the user chose.
    static int show(const QString& text, int icon = Exclamation, int buttons = Ok);
    // Replaces the handler; returns the previous one. The default writes to standard error
    // and answers with the first button.
    static Handler setHandler(Handler handler);
};
