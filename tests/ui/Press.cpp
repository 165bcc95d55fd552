/*
 * Drives one press of the button from click to result, and runs child copies of the test program.
 * Press() and PressOpen() differ in how they answer the file dialog; both go through
 * pressAnswering(), which sets its watchers before the click and afterwards copies the form's
 * state into an Outcome. RunSelf() forks and executes the program, and leaves the waiting to
 * WaitBounded().
 */
#include "Press.h"

#include "MainWindow.h"
#include "ModalDriver.h"
#include "ui/TForm1.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace iniview;

namespace {

// Presses the button on the main window, lets `answer` answer the dialog and OK any message box.
Outcome pressAnswering(const std::function<void(QFileDialog *)> &answer)
{
    TForm1 &form = MainWindow();
    Outcome outcome;
    const QPointer<QTimer> boxWatch = WhenModal<QMessageBox>([&outcome](QMessageBox *box) {
        outcome.boxShown = true;
        outcome.boxText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    const QPointer<QTimer> dialogWatch
        = WhenModal<QFileDialog>([&outcome, &answer](QFileDialog *dialog) {
              const QLineEdit *name = FileNameField(dialog);
              // With no name offered, filePath() would give the folder, so `initial` is left empty
              // instead.
              if (!name->text().isEmpty())
                  outcome.initial = dialog->directory().filePath(name->text());
              answer(dialog);
              if (dialog->isVisible())
                  dialog->reject();
          });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // A watcher that never fired would otherwise stay armed and answer a later dialog through
    // references to locals that are gone. If its timer no longer exists the QPointer is null, and
    // deleting null does nothing.
    delete boxWatch.data();
    delete dialogWatch.data();
    const OutlineTree &tree = form.Outline1->Tree();
    outcome.itemCount = tree.ItemCount();
    // Large outlines are compared by their count alone.
    if (outcome.itemCount <= 100) {
        for (OutlineTree::Item i = 0; i < tree.ItemCount(); ++i)
            outcome.items.push_back(
                std::to_string(tree.Level(i)) + ":" + std::string(tree.Text(i)));
    }
    outcome.label = form.Label1->Caption();
    outcome.fileName = form.OpenDialog1->FileName();
    return outcome;
}

} // namespace

Outcome Press(const QString &typed)
{
    return pressAnswering([&typed](QFileDialog *dialog) {
        if (typed.isEmpty())
            dialog->reject();
        else
            TypeAndEnter(dialog, typed);
    });
}

Outcome PressOpen()
{
    return pressAnswering([](QFileDialog *dialog) {
        // With a null widget QTest sends the key to whatever holds the keyboard, so the dialog
        // must have it first.
        WaitForKeyboard(dialog);
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    });
}

int WaitBounded(int pid, int seconds)
{
    // Polls ten times a second, so 2 seconds make 20 tries; WNOHANG returns 0 while the child
    // still runs.
    for (int tick = 0; tick < seconds * 10; ++tick) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    // Reaps the killed child, which would otherwise remain as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

int RunSelf(const char *test, const std::vector<std::string> &env, bool asUser, int seconds)
{
    std::string filter = std::string("--gtest_filter=") + test;
    char exe[] = "/proc/self/exe";
    char *argv[] = { exe, filter.data(), nullptr };
    std::vector<std::string> all = env;
    for (char **e = environ; *e; ++e)
        all.emplace_back(*e); // the first of two equal names wins
    // Pointers are taken once `all` is complete, because a growing vector moves its strings and
    // would leave them dangling.
    std::vector<char *> envp;
    for (std::string &e : all)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec in a threaded process.
        const gid_t nobody = 65534;
        // Groups and group id go before the user id, since after setuid() the process may no
        // longer change them. If a step fails, nothing is executed and the child ends with 127.
        if (!asUser || (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0))
            execve(exe, argv, envp.data());
        // Unlike exit(), this runs no exit handlers and flushes no buffers copied from the parent.
        _exit(127);
    }
    return WaitBounded(child, seconds);
}
