#include "TApplication.h"

#include "BreakableText.h"
#include "DisplayText.h"
#include "EOutOfMemory.h"
#include "Exception.h"
#include "ExtractFileName.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The argument vector Qt is given: the program's name alone. Qt acts on options in the command
// line (-qwindowtitle, -style, -stylesheet, -platformpluginpath...), and the viewer takes none.
struct ProgramNameOnly
{
    explicit ProgramNameOnly(char *name)
        : argv { name, nullptr }
    { }
    int argc = 1;
    char *argv[2];
};

} // namespace

// The Qt application object, with every event's handling guarded.
class TApplication::Core : private ProgramNameOnly, public QApplication
{
public:
    Core(char *programName, TApplication &owner)
        : ProgramNameOnly(programName)
        , QApplication(ProgramNameOnly::argc, ProgramNameOnly::argv)
        , owner_(owner)
    { }

    TApplication &Owner() const { return owner_; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            TApplication::HandleException();
        }
        return true;
    }

private:
    TApplication &owner_;
};

namespace {

// While set, Qt's complaints about the runtime folder are about the one withheld on purpose.
bool runtimeFolderWithheld = false;

// Where no desktop can be reached, Qt ends the process from a fatal message with status 134;
// start-up failures end with status 1 and the start-up failure text instead.
void startupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg) {
        if (runtimeFolderWithheld && message.startsWith(QLatin1String("QStandardPaths: ")))
            return;
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const std::string text
        = TApplication::StartupFailureText(Exception(message.trimmed().toStdString()));
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    _exit(1);
}

// Where the desktop announces no session bus, libdbus launches one when Qt asks for it (for the
// accessibility bridge and the desktop portal): dbus-launch runs, a daemon outlives the viewer
// and files are written under ~/.dbus. An address that no transport takes leaves the viewer
// without a bus instead. A bus announced by its address, or by the socket that libdbus looks
// for in the runtime folder, is used as ever.
void withholdUnannouncedSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat status = {};
    if (runtime.startsWith('/') && stat((runtime + "/bus").constData(), &status) == 0
        && S_ISSOCK(status.st_mode))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// An environment variable put back as it was when this goes.
class SavedVariable
{
public:
    explicit SavedVariable(const char *name)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , value_(qgetenv(name))
    { }
    ~SavedVariable()
    {
        if (had_)
            qputenv(name_, value_);
        else
            qunsetenv(name_);
    }
    SavedVariable(const SavedVariable &) = delete;
    SavedVariable &operator=(const SavedVariable &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray value_;
};

bool isDirectory(const QByteArray &path)
{
    struct stat status = {};
    return path.startsWith('/') && stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// While Qt starts it looks for its runtime folder (to tell whether it runs in a sandbox) and
// creates the folder where it is missing: the one XDG_RUNTIME_DIR names, or else runtime-USER
// in the temporary folder, which is the root folder when TMPDIR names none. For that while, a
// runtime folder that does not exist is not named and the temporary folder is one that cannot
// hold a folder, so there is nothing to create; both are as they were once Qt has started.
class RuntimeFolderWithheld
{
public:
    RuntimeFolderWithheld()
    {
        if (!isDirectory(qgetenv("XDG_RUNTIME_DIR")))
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QByteArrayLiteral("/dev/null"));
        runtimeFolderWithheld = true;
    }
    ~RuntimeFolderWithheld() { runtimeFolderWithheld = false; }
    RuntimeFolderWithheld(const RuntimeFolderWithheld &) = delete;
    RuntimeFolderWithheld &operator=(const RuntimeFolderWithheld &) = delete;

private:
    SavedVariable runtime_ { "XDG_RUNTIME_DIR" };
    SavedVariable temporary_ { "TMPDIR" };
};

QString executablePath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? QString::fromLocal8Bit(path, length) : QString();
}

// The MAINICON resource in each of its sizes; empty where the executable holds none, and then
// the desktop's standard application icon stays. The window's icon property lists the images
// in the order they were added, so the smallest, MAINICON itself, comes first: a reader that
// takes only the head of that long property (xprop does) still finds it.
QIcon mainIcon()
{
    const QDir icons(QStringLiteral(":/icons"));
    std::vector<std::pair<int, QString>> files;
    for (const QString &name : icons.entryList({ QStringLiteral("MAINICON*.png") }, QDir::Files)) {
        const QString path = icons.filePath(name);
        files.emplace_back(QImageReader(path).size().width(), path);
    }
    std::sort(files.begin(), files.end());
    QIcon icon;
    for (const auto &file : files)
        icon.addFile(file.second);
    return icon;
}

// Qt's message box wraps its text only at spaces, so a long path ran past the box's right edge
// and was cut. The box shows, in its own label's place, a label of the same text that may also
// break after each "/" (anywhere in a name too wide for a line); its own label, hidden, keeps
// the text as given, for text() and for copying with Ctrl+C. The box is as wide as Qt makes it
// for a long text: half the screen, at most 500 pixels.
void showBreakable(QMessageBox &box)
{
    auto *given = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    const int index = given && grid ? grid->indexOf(given) : -1;
    if (index < 0)
        return; // not the box this was written for: it shows its text as Qt lays it out
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);

    const QScreen *screen = box.screen();
    const int width = std::min(screen ? screen->availableGeometry().width() / 2 : 500, 500);
    const QFontMetrics metrics(given->font());
    auto *shown = new QLabel(BreakableText(given->text(), metrics, width), &box);
    shown->setObjectName(QStringLiteral("iniview_msgbox_text"));
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setAlignment(given->alignment());
    shown->setTextInteractionFlags(given->textInteractionFlags());
    shown->setContentsMargins(given->contentsMargins());
    const QMargins margins = shown->contentsMargins();
    shown->setMinimumWidth(
        std::min(metrics.size(0, given->text()).width(), width) + margins.left() + margins.right());
    given->hide();
    grid->addWidget(shown, row, column, rows, columns);
}

// Keeps a box centred over its parent window. Qt places a dialog before the message box sets
// its size for the text, so a long text left it off centre; every resize places it again, on
// the screen.
class CentredOverParent : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Resize && box && box->parentWidget()) {
            QRect place(QPoint(), box->frameGeometry().size());
            place.moveCenter(box->parentWidget()->window()->frameGeometry().center());
            if (const QScreen *screen = box->screen()) {
                const QRect room = screen->availableGeometry();
                place.moveLeft(std::max(
                    room.left(), std::min(place.left(), room.right() - place.width() + 1)));
                place.moveTop(std::max(
                    room.top(), std::min(place.top(), room.bottom() - place.height() + 1)));
            }
            box->move(place.topLeft());
        }
        return false;
    }
};

// Over `over` when it is shown (the main window), else over the screen.
void showMessage(QWidget *over, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
        over && over->isVisible() ? over : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    showBreakable(box);
    CentredOverParent centred;
    box.installEventFilter(&centred);
    box.exec();
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
{
    static char unnamed[] = "iniview";
    withholdUnannouncedSessionBus();
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    {
        const RuntimeFolderWithheld withheld;
        core_ = std::make_unique<Core>(argc > 0 && argv[0] ? argv[0] : unnamed, *this);
    }
    qInstallMessageHandler(previous);

    title_ = TitleFromPath(executablePath());
    QCoreApplication::setApplicationName(title_);
    QGuiApplication::setDesktopFileName(QStringLiteral("iniview"));
    if (const QIcon icon = mainIcon(); !icon.isNull())
        QGuiApplication::setWindowIcon(icon);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto *translator = new QTranslator(core_.get());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

TApplication::~TApplication()
{
    forms_.clear(); // the forms with their controls first, then the application object
    core_.reset();
}

void TApplication::adopt(std::unique_ptr<TForm> form)
{
    TForm &adopted = *form;
    forms_.push_back(std::move(form));
    if (!mainForm_) {
        mainForm_ = &adopted;
        QObject::connect(&adopted, &TForm::Closed, core_.get(), [this] { Terminate(); });
    }
}

void TApplication::created(TForm &form)
{
    Guard([&form] { form.DoCreate(); });
    if (&form == mainForm_)
        form.winId(); // the native window exists from now on, still hidden
}

void TApplication::Run()
{
    if (mainForm_) {
        mainForm_->setWindowState(ShowStateFor(0));
        mainForm_->show();
    }
    QApplication::exec();
}

void TApplication::Terminate()
{
    QMetaObject::invokeMethod(core_.get(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::ShowException(const Exception &failure)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    showMessage(mainForm_, title_, DisplayText(DisplayMessage(failure.Message())));
}

void TApplication::HandleException()
{
    auto *core = dynamic_cast<Core *>(QCoreApplication::instance());
    try {
        throw;
    } catch (const Exception &failure) {
        if (core)
            core->Owner().ShowException(failure);
    } catch (const std::bad_alloc &) {
        if (core)
            core->Owner().ShowException(EOutOfMemory());
    } catch (const std::exception &failure) {
        if (core)
            core->Owner().ShowException(Exception(failure.what()));
    } catch (...) {
        if (core)
            core->Owner().ShowException(Exception("Unknown failure"));
    }
}

void TApplication::Guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        HandleException();
    }
}

QString TApplication::TitleFromPath(const QString &executablePath)
{
#ifdef _WIN32
    QString name = executablePath.mid(executablePath.lastIndexOf(u'\\') + 1);
#else
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
#endif
    const qsizetype stop = name.indexOf(u'.');
    if (stop >= 0)
        name.truncate(stop);
    return name.left(1) + name.mid(1).toLower();
}

std::string TApplication::DisplayMessage(const std::string &message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

Qt::WindowStates TApplication::ShowStateFor(int showRequest)
{
    switch (showRequest) {
    case 3:
        return Qt::WindowMaximized;
    case 7:
        return Qt::WindowMinimized;
    default:
        return Qt::WindowNoState;
    }
}

std::string TApplication::StartupFailureText(const Exception &failure)
{
    // The failing code is where the failure was raised; its module and offset come from the
    // dynamic loader.
    const void *origin = failure.Origin();
    Dl_info module {};
    std::string moduleName = "iniview";
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(origin);
    if (origin && dladdr(origin, &module) && module.dli_fname) {
        moduleName = std::string(ExtractFileName(module.dli_fname));
        offset -= reinterpret_cast<std::uintptr_t>(module.dli_fbase);
    }
    char address[32];
    std::snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(offset));
    const std::string &message = failure.Message();
    const bool stop = message.empty() || message.back() == '.';
    return "Exception " + std::string(failure.ClassName()) + " in module " + moduleName + " at "
        + address + ".\r\n" + message + (stop ? "" : ".") + "\r\n";
}

int TApplication::Execute(int &argc, char **argv, const std::function<void(TApplication &)> &entry)
{
    std::unique_ptr<TApplication> application;
    std::string failureText;
    try {
        try {
            application = std::make_unique<TApplication>(argc, argv);
            entry(*application);
            application.reset();
            return 0;
        } catch (const std::bad_alloc &) {
            throw EOutOfMemory();
        } catch (const Exception &) {
            throw;
        } catch (const std::exception &failure) {
            throw Exception(failure.what());
        }
    } catch (const Exception &failure) {
        failureText = StartupFailureText(failure);
    }
    std::fwrite(failureText.data(), 1, failureText.size(), stderr);
    if (application)
        showMessage(
            application->MainForm(), QStringLiteral("Application Error"), DisplayText(failureText));
    return 1;
}
