// The small window components: the hyperlink and its error messages, the completing
// drop-down box (also as the host bar's host box), the folder picker, the font picker, the
// flat session bar's gripper, and the about box.
#include "GuiFixture.h"

#include "components/ComboBoxExt.h"
#include "components/DirDialog.h"
#include "components/FlatToolBar.h"
#include "components/FontCombo.h"
#include "components/HyperLink.h"
#include "dialogs/AboutDlg.h"
#include "session/SystemInformation.h"
#include "shell/HostBar.h"

#include "app/Product.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

namespace {

// Stands in for the desktop's handler of a made-up scheme.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, "open", taking one QUrl; renaming the slot or
    // changing its parameter breaks the delivery without a compile error.
    CUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("quorviatest"), this, "open"); }
    // The registration is process-wide, so it is withdrawn with the object; otherwise later URLs
    // of the scheme would still be directed at a catcher that no longer exists.
    ~CUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("quorviatest")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// Compares whole RGB values, so blended edge pixels of antialiased text do not count. An area
// wholly outside the image gives 0, which a check for absence would accept as well.
int countColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    // QRect::bottom() and right() are inclusive, hence <=. For an empty intersection bottom() lies
    // above top() and the loops do not run.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so no test sees the settings or the browse handler of another.
class TestComponents : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;

private Q_SLOTS:
    void init() { m_settings = std::make_unique<CTestSettings>(); }
    void cleanup() {
        // The handler set in dirDialog() refers to that function's locals. Cleanup also runs after
        // a failed check has left the test early, so the handler cannot linger into the next test.
        CDirDialog::setBrowseHandler({});
        m_settings.reset();
    }

    // Each row pairs a code with the exact wording after the common heading. Codes without a
    // wording of their own fall back to one that quotes the number, as 1 and 42 do.
    void reportError_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("out of resources") << 0
                                          << "The operating system is out\nof memory or "
                                             "resources.";
        QTest::newRow("file") << 2 << "The specified file was not found.";
        QTest::newRow("path") << 3 << "The specified path was not found.";
        QTest::newRow("access") << 5
                                << "The operating system denied\naccess to the specified file.";
        QTest::newRow("exe") << 11
                             << "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE "
                                "image).";
        // The space at the end is part of the expected text, because the comparison is exact.
        QTest::newRow("sharing") << 26 << "A sharing violation occurred. ";
        QTest::newRow("busy") << 30
                              << "The DDE transaction could not\nbe completed because other "
                                 "DDE transactions\nwere being processed.";
        QTest::newRow("no program") << 31
                                    << "There is no application associated\nwith the "
                                       "given filename extension.";
        QTest::newRow("library") << 32 << "The specified dynamic-link library was not found.";
        QTest::newRow("unknown") << 1 << "Unknown Error (1) occurred.";
        // ReportError does not filter its argument: a code named as a success is still worded as
        // an unknown error, so whether to report at all is for the caller to decide.
        QTest::newRow("success code") << 42 << "Unknown Error (42) occurred.";
    }
    void reportError() {
        QFETCH(int, code);
        QFETCH(QString, text);
        // The recorder has to exist before ReportError runs, so that the message and its icon are
        // collected.
        CMessageRecorder shown(CMessageBox::IdOk);
        CHyperLink::ReportError(code);
        // Comparing the whole list also fails when a second message appears, not just when the
        // wording differs.
        QCOMPARE(shown.messages, QStringList{"Unable to open hyperlink:\n\n" + text});
        QCOMPARE(shown.icons, QList<int>{CMessageBox::Exclamation});
    }

    void gotoUrlFailures() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(CHyperLink::GotoURL(dir.filePath("missing.htm")), 2);
        // The same missing file, now written as a file: URL, has to give the same code as the
        // plain path.
        QCOMPARE(CHyperLink::GotoURL(QUrl::fromLocalFile(dir.filePath("missing.htm")).toString()),
                 2);
        // Here the folder itself is missing, which is told apart from a missing file in an
        // existing folder: 3 instead of 2.
        QCOMPARE(CHyperLink::GotoURL(dir.filePath("no/such/folder/page.htm")), 3);
        // An empty target counts as a file not found.
        QCOMPARE(CHyperLink::GotoURL(""), 2);
        if (::geteuid() != 0) { // root reads anything
            QFile locked(dir.filePath("locked.htm"));
            QVERIFY(locked.open(QIODevice::WriteOnly));
            locked.close();
            // The file exists but nobody may read it, so the result must be 5 and not 2.
            // Permissions are taken away only after closing, since the file must first be created
            // for writing.
            QVERIFY(locked.setPermissions(QFileDevice::Permissions{}));
            QCOMPARE(CHyperLink::GotoURL(locked.fileName()), 5);
        }
    }

    void clickOnMissingFileReports() {
        QTemporaryDir dir;
        CMessageRecorder shown(CMessageBox::IdOk);
        // No target set: the text is the target.
        CHyperLink link(dir.filePath("gone.htm"));
        link.show();
        QCOMPARE(link.GetURL(), dir.filePath("gone.htm"));
        click(&link);
        QCOMPARE(shown.messages,
                 QStringList{"Unable to open hyperlink:\n\nThe specified file was not found."});
        // A failed opening must leave the link unvisited, in the flag as well as in the colour.
        QVERIFY(!link.GetVisited());
        QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 238));
    }

    void clickOpensAndMarksVisited() {
        CUrlCatcher catcher;
        CMessageRecorder shown(CMessageBox::IdOk);
        QWidget host;
        host.resize(400, 100);
        auto* link = new CHyperLink(QStringLiteral("Support pages"), &host);
        // Text and target differ here: SetURL leaves a text that is already there alone, and the
        // target shows up in the tool tip instead.
        link->SetURL("quorviatest://support/page");
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(link->text(), QString("Support pages"));
        QCOMPARE(link->toolTip(), QString("quorviatest://support/page"));

        // Underlined in the link colour before, in the visited colour after.
        const QColor linkColour(0, 0, 238), visitedColour(85, 26, 139);
        QVERIFY(countColour(link->grab().toImage(), link->rect(), linkColour) > 0);
        click(link);
        // QDesktopServices calls a registered handler directly, so the URL is already there when
        // the click returns and no waiting is needed.
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("quorviatest://support/page")});
        QVERIFY(shown.messages.isEmpty());
        QVERIFY(link->GetVisited());
        const QImage after = link->grab().toImage();
        QVERIFY(countColour(after, link->rect(), visitedColour) > 0);
        // No pixel of the old colour may remain, so text and underline must both have changed.
        QCOMPARE(countColour(after, link->rect(), linkColour), 0);
        QVERIFY(link->font().underline());

        // An empty link shows its target as its text.
        CHyperLink empty;
        empty.SetURL("quorviatest://home");
        QCOMPARE(empty.text(), QString("quorviatest://home"));
        click(&empty);
        // The catcher still holds the first link's URL, so the second click makes two.
        QCOMPARE(catcher.opened.size(), 2);
        QCOMPARE(catcher.opened.last(), QUrl("quorviatest://home"));
    }

    void autoSizeKeepsAlignment() {
        QWidget host;
        auto* link = new CHyperLink(QStringLiteral("x"), &host);
        // With automatic sizing off the label keeps the 300 by 40 rectangle given next. Turning it
        // on again shrinks the label to its size hint, and the alignment decides which corner
        // stays put.
        link->SetAutoSize(false);
        link->setGeometry(10, 10, 300, 40);
        link->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        link->SetAutoSize(true);
        QCOMPARE(link->size(), link->sizeHint());
        // QRect::right() is left + width - 1: 10 + 300 - 1 = 309. The bottom edge likewise is 10 +
        // 40 - 1 = 49.
        QCOMPARE(link->geometry().right(), 309);
        QCOMPARE(link->geometry().bottom(), 49);
        link->SetAutoSize(false);
        // The first half shrank the label, so the large rectangle is set again before the opposite
        // corner is tried.
        link->setGeometry(10, 10, 300, 40);
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        link->SetAutoSize(true);
        QCOMPARE(link->geometry().topLeft(), QPoint(10, 10));
    }

    void completion() {
        CComboBoxExt box;
        box.addItems({"alpha.example", "Alpine", "beta"});
        // Adding entries to an empty combo box makes the first one current and puts its text in
        // the edit field; clearing it lets the typing start from nothing.
        box.setEditText(QString());
        box.show();
        // An editable QComboBox brings its own QCompleter, which would interfere with the
        // completion done by this class.
        QVERIFY(!box.completer()); // one completion, not two
        QLineEdit* edit = box.lineEdit();

        // A prefix in any case completes to the first entry, the rest selected.
        QTest::keyClicks(&box, "A");
        // The entry's spelling replaces what was typed: "A" turns into the "a" of the entry.
        QCOMPARE(edit->text(), QString("alpha.example"));
        QCOMPARE(edit->selectedText(), QString("lpha.example"));
        // Each key replaces the selected rest. "al" and "alp" still find "alpha.example" first;
        // "alpi" fits only "Alpine", so four characters stay typed and "ne" is selected.
        QTest::keyClicks(&box, "LPI");
        QCOMPARE(edit->text(), QString("Alpine"));
        QCOMPARE(edit->selectedText(), QString("ne"));

        // Backspace takes the completion away and does not complete again...
        QTest::keyClick(&box, Qt::Key_Backspace);
        // The first Backspace only removes the selected "ne"; the second removes the typed "i".
        QCOMPARE(edit->text(), QString("Alpi"));
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString("Alp"));
        QVERIFY(!edit->hasSelectedText());
        // ... until a key that is neither Delete nor Backspace.
        QTest::keyClicks(&box, "h");
        // "Alp" and "h" make "Alph", which again begins "alpha.example"; the four typed characters
        // take the entry's case.
        QCOMPARE(edit->text(), QString("alpha.example"));
        QCOMPARE(edit->selectedText(), QString("a.example"));
        // Delete removes the selected "a.example" and, like Backspace, must not bring it back.
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("alph"));

        // No entry begins with the text: it stays as typed, the caret where it was.
        edit->setText("bxyz");
        // The caret stands after "bx", so the key goes into the middle of the text: "bxqyz", with
        // the caret moving from 2 to 3.
        edit->setCursorPosition(2);
        QTest::keyClicks(&box, "q");
        QCOMPARE(edit->text(), QString("bxqyz"));
        QCOMPARE(edit->cursorPosition(), 3);
        QVERIFY(!edit->hasSelectedText());
    }

    void hostBarCompletes() {
        CHostBar bar;
        // The cast proves that the host bar uses the completing box and not a plain QComboBox,
        // which could also hold the entries.
        QVERIFY(qobject_cast<CComboBoxExt*>(bar.hostBox()));
        bar.hostBox()->addItems({"nas1.example", "NAS2.example"});
        bar.hostBox()->setEditText(QString());
        bar.show();
        // Up to "nas" the first entry, "nas1.example", matches; the "2" switches to the other one,
        // whose capitals then replace the typed letters.
        QTest::keyClicks(bar.hostBox(), "nas2");
        QCOMPARE(bar.hostBox()->currentText(), QString("NAS2.example"));
        QCOMPARE(bar.hostBox()->lineEdit()->selectedText(), QString(".example"));
        QTest::keyClick(bar.hostBox(), Qt::Key_Backspace);
        QCOMPARE(bar.hostBox()->currentText(), QString("NAS2"));
    }

    void dirDialog() {
        QString title, start;
        QString answer;
        // Takes the place of the real folder picker. Capturing by reference lets the test change
        // the answer between the two calls and read back what the dialog passed in; an empty
        // answer means cancelled.
        CDirDialog::setBrowseHandler([&](const QString& t, const QString& s) {
            title = t;
            start = s;
            return answer;
        });
        CDirDialog dlg;
        dlg.m_strPath = "/kept";
        dlg.m_strRoot = "/srv";
        // Cancelled: 0, the path as it was; no title given: "Open"; starts at the root.
        QCOMPARE(dlg.DoBrowse(), 0);
        QCOMPARE(dlg.m_strPath, QString("/kept"));
        QCOMPARE(title, QString("Open"));
        QCOMPARE(start, QString("/srv"));
        // Chosen: 1 with the path; the preselection wins over the root.
        answer = "/srv/export";
        dlg.m_strTitle = CDirDialog::kTitleExport;
        // The root from the first call is still set, so the start folder shows which of the two
        // takes precedence.
        dlg.m_strSelDir = "/srv/old";
        QCOMPARE(dlg.DoBrowse(), 1);
        QCOMPARE(dlg.m_strPath, QString("/srv/export"));
        QCOMPARE(title, QString("Choose Folder For Export Below:"));
        QCOMPARE(start, QString("/srv/old"));
    }

    void fontCombo() {
        CFontCombo box; // style 0 fills itself
        // Without this check an empty list would pass all the loops below unnoticed.
        QVERIFY(box.count() > 0);
        QStringList faces;
        for (int i = 0; i < box.count(); ++i)
            faces << box.itemText(i);
        for (const QString& f : faces) {
            // The box offers only faces that scale smoothly and are not symbol fonts.
            QVERIFY2(QFontDatabase::isSmoothlyScalable(f), qPrintable(f));
            QVERIFY2(!QFontDatabase::writingSystems(f).contains(QFontDatabase::Symbol),
                     qPrintable(f));
        }
        // Comparing neighbours is enough to prove the whole order; case is ignored, and equal
        // names are allowed.
        for (int i = 1; i < faces.size(); ++i)
            QVERIFY2(faces.at(i - 1).compare(faces.at(i), Qt::CaseInsensitive) <= 0,
                     qPrintable(faces.at(i)));

        QFont font;
        // With nothing selected GetSelFont answers -1; otherwise it returns the index and sets the
        // font's family to the chosen face.
        box.setCurrentIndex(-1);
        QCOMPARE(box.GetSelFont(font), -1);
        box.setCurrentIndex(faces.size() - 1);
        QCOMPARE(box.GetSelFont(font), faces.size() - 1);
        QCOMPARE(font.family(), faces.last());

        // Entries are 14 pixels high.
        QStyleOptionViewItem option;
        // The option takes its font and state from the view, so the delegate is asked for the
        // height under the view's own conditions.
        option.initFrom(box.view());
        QCOMPARE(box.view()->itemDelegate()->sizeHint(option, box.model()->index(0, 0)).height(),
                 CFontCombo::kEntryHeight);

        // Another style waits to be filled, and refilling keeps the face chosen.
        CFontCombo other(1);
        QCOMPARE(other.count(), 0);
        QCOMPARE(other.GetSelFont(font), -1);
        other.InitFonts();
        QCOMPARE(other.count(), faces.size());
        // Index 1 rather than 0, so that a kept choice can be told from a box that merely went
        // back to its first entry.
        other.setCurrentIndex(1);
        other.InitFonts();
        // An unchanged count shows that refilling replaces the entries instead of appending them a
        // second time.
        QCOMPARE(other.count(), faces.size());
        QCOMPARE(other.currentText(), faces.at(1));
    }

    void flatBarGripper_data() {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("lying") << false;
        QTest::newRow("standing") << true;
    }
    void flatBarGripper() {
        QFETCH(bool, vertical);
        QMainWindow frame;
        auto* bar = new CFlatToolBar(QStringLiteral("Session Bar"));
        bar->addAction(QStringLiteral("Start"));
        QAction* sep = bar->addSeparator();
        bar->addAction(QStringLiteral("Stop"));
        bar->SetFlatLookStyle();
        frame.addToolBar(vertical ? Qt::LeftToolBarArea : Qt::TopToolBarArea, bar);
        QPalette pal = bar->palette();
        // Two odd colours that the style is unlikely to paint by itself, so every match can be put
        // down to the palette's Light or Dark role.
        const QColor light(1, 250, 3), dark(250, 3, 240);
        pal.setColor(QPalette::Light, light);
        pal.setColor(QPalette::Dark, dark);
        bar->setPalette(pal);
        frame.resize(400, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The orientation follows from the dock area: top makes the bar horizontal, left makes it
        // vertical.
        QCOMPARE(bar->orientation(), vertical ? Qt::Vertical : Qt::Horizontal);

        // Docked: two raised bars at the leading edge, each lit on one side, dark on the other.
        const QImage docked = bar->grab().toImage();
        // A strip 16 pixels deep where the bar begins: its top end when standing, its left end
        // when lying.
        const QRect lead =
            vertical ? QRect(0, 0, docked.width(), 16) : QRect(0, 0, 16, docked.height());
        // The gripper runs across the bar, so this is the length of one edge. A lying bar 30
        // pixels high, for example, needs at least 30 light and 30 dark pixels in the strip.
        const int along = vertical ? docked.width() : docked.height();
        QVERIFY2(countColour(docked, lead, light) >= along, "no lit gripper edge");
        QVERIFY2(countColour(docked, lead, dark) >= along, "no dark gripper edge");
        // The separator is etched: a dark line beside a light one.
        const QRect sepRect = bar->widgetForAction(sep)->geometry();
        // The separator's geometry is in the bar's coordinates, as is the grabbed image, so it can
        // be used as the area directly.
        QVERIFY(countColour(docked, sepRect, dark) > 0);
        QVERIFY(countColour(docked, sepRect, light) > 0);

        // Floating: no gripper.
        bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        // setWindowFlags hides the widget, so it has to be shown again before its state and
        // picture are checked.
        bar->show();
        QVERIFY(bar->isFloating());
        const QImage floating = bar->grab().toImage();
        QCOMPARE(countColour(floating, lead, light), 0);
        QCOMPARE(countColour(floating, lead, dark), 0);
    }

    // A unit's description of several long lines shows whole: the window grows to the block
    // when it comes, and once the user has sized the window a new block leaves that size.
    void systemInformationShowsDescriptionWhole() {
        const QStringList fields = {
            "System Name:", "Contact:", "Location:", "Uptime:", "Description:", ""};
        const QString description =
            "Cisco Internetwork Operating System Software \r\nIOS (tm) 5300 Software "
            "(C5300-J-M), Version 12.1(5)T9, RELEASE SOFTWARE (fc1)\r\nCopyright (c) 1986-2001 "
            "by cisco Systems, Inc.\r\nCompiled Wed 10-Oct-01 03:53 by ccai";
        auto* info = new CSystemInformation();
        info->show();
        QVERIFY(QTest::qWaitForWindowExposed(info));
        // The block comes after the window is on screen, so this tests growth of a visible window
        // and not just its first size.
        info->AddBlock(fields, {"as5300", "noc", "POP 1", "12 days, 0:00:00", description, ""});
        QTreeWidget* list = info->list();
        QTreeWidgetItem* row = list->topLevelItem(4);
        QCOMPARE(row->text(0), QString("Description:"));
        // The description's row lies in the list's view and every line of it fits its column.
        const auto whole = [&] {
            const QRect viewport = list->viewport()->rect();
            const QFontMetrics fm(list->font());
            // Both directions count: the row must lie inside the viewport, and the right edge of
            // the value column must not run past it.
            if (!viewport.contains(list->visualItemRect(row)) ||
                list->columnViewportPosition(1) + list->columnWidth(1) > viewport.width())
                return false;
            // The widest line decides. A line exactly as wide as the column already counts as cut
            // off, hence >=.
            for (const QString& line : row->text(1).split('\n'))
                if (fm.horizontalAdvance(line) >= list->columnWidth(1))
                    return false;
            return true;
        };
        // The layout may settle only after further events, so the condition is worked out afresh
        // at each try.
        QTRY_VERIFY_WITH_TIMEOUT(whole(), 10000);

        info->resize(300, 150); // the user's choice stays
        // The new size has to be in effect before the second block arrives, or the check after it
        // would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(info->size(), QSize(300, 150), 10000);
        info->AddBlock(fields, {"pm3", "noc", "POP 2", "1 day, 0:00:00", "PortMaster", ""});
        QCOMPARE(info->size(), QSize(300, 150));
        info->close();
    }

    void aboutBox() {
        CAboutDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("About Quorvia"));
        QStringList texts;
        // Hyperlinks are found as labels too; they are left out here and checked by their targets
        // below.
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (!qobject_cast<CHyperLink*>(l))
                texts << l->text();
        QVERIFY(texts.contains("Quorvia Session Viewer"));
        // One version, the project's.
        QCOMPARE(texts.filter("Version").size(), 1);
        QVERIFY(texts.contains("Version " QUORVIA_VERSION));
        // filter() looks for substrings, so neither text may occur anywhere in a label.
        QVERIFY(texts.filter("2.86a").isEmpty() && texts.filter("Build").isEmpty());
        const QList<CHyperLink*> links = dlg.findChildren<CHyperLink*>();
        QCOMPARE(links.size(), 2);
        QCOMPARE(dlg.homeLink()->GetURL(), QString(kProductWeb));
        QCOMPARE(dlg.supportLink()->GetURL(), QString(kProductSupportWeb));
        const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QString("OK"));
        // show() instead of exec() keeps the test from blocking in a nested event loop; the click
        // then closes the dialog and sets its result at once.
        dlg.show();
        buttons.first()->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
};

// Supplies main() with a QApplication and runs the test slots. The moc file is included after it
// because the Q_OBJECT classes are declared in this source file.
QTEST_MAIN(TestComponents)
#include "tst_components.moc"
