// Remote view commands that come while the program ends, once the close's
// question is answered (the document saved, its changes given up, or nothing
// to ask): the close's own event loop still serves the command server while
// it waits for the background work, but a command that may change the
// document is refused with a reply that says the program is ending, and the
// reading ones still answer. Pins the fault where, after Yes had written the
// document, a client's ADD_SATELLITE and DELETE_SATELLITE were answered OK
// from that loop and their changes were lost without a word.

#include "frame_test_support.h"
#include "model/core/StringTable.h"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using frametest::ClientView;
using frametest::FrameFixture;
using frametest::Occurrences;
using frametest::ReadAll;

struct Answer {
    Answer(const char* text, bool mayChange) : command(QString::fromLatin1(text)), changes(mayChange) {}
    QString command;
    bool changes; // the command may change the document
    bool ok = false;
    QString reply;
};

class CommandsWhileEndingTest : public FrameFixture {
protected:
    void NewFrame(QMessageBox::StandardButton answer, const QString& path)
    {
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        FramePrompts prompts;
        prompts.askSaveChanges = [this, answer](QWidget*) {
            ++asked_;
            return answer;
        };
        prompts.chooseDocumentPath = [path](QWidget*, bool) { return path; };
        frame_->SetPrompts(prompts);
        frame_->show();
    }
    // A command as the command server runs it; the answer is kept.
    void Run(Answer& answer)
    {
        frame_->ExecuteViewCommandLater(QStringLiteral("A001"), answer.command,
                                        [&answer](bool ok, const QString& reply) {
                                            answer.ok = ok;
                                            answer.reply = reply;
                                        });
    }

    int asked_ = 0;
};

TEST_F(CommandsWhileEndingTest, OnceTheQuestionIsAnsweredAChangeIsRefusedAndAReadingCommandAnswers)
{
    const std::string ending = LoadStringText(IDS_PROGRAM_ENDING_NO_CHANGES);
    const struct Case {
        const char* name;
        bool modified; // a change before the end: the question is asked
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"Yes saved the document", true, QMessageBox::Yes},
        {"No gave its changes up", true, QMessageBox::No},
        {"nothing to ask", false, QMessageBox::Cancel},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folders_.Root() / ("ending" + std::to_string(++round));
        fs::create_directories(folder);
        const fs::path document = folder / "client.skv";
        NewFrame(c.answer, QString::fromStdString(document.string()));
        frame_->AddMdiView(new ClientView("ClientView", QStringLiteral("A001"), [this] { app_->SetModified(); }));
        ASSERT_TRUE(frame_->SaveDocument(true));
        app_->ClearModified();
        asked_ = 0;
        Answer before{"ADD_SATELLITE|25544", true};
        if (c.modified) {
            Run(before);
            ASSERT_TRUE(before.ok);
        }
        std::vector<Answer> during = {
            {"ADD_SATELLITE|694", true},
            {"DELETE_SATELLITE|25544", true},
            {"CENTER_SATELLITE|694", true},
            {"SET_TIME_OFFSET_SECONDS|60", true},
            {"TRACK|OFF", true},
            {"GET_CENTER", false},
            {" get_time_offset_seconds ", false},
            {"POSITION|25544", false},
            {"TRACKING_STATUS", false},
        };
        QString direct;
        bool directOk = true;
        // The commands reach the window while its close waits for the
        // background work, as a client's do from the command server.
        frame_->AddShutdownWait([&] {
            QMetaObject::invokeMethod(
                frame_.get(),
                [&] {
                    for (Answer& answer : during)
                        Run(answer);
                    directOk = frame_->ExecuteViewCommand(QStringLiteral("A001"), QStringLiteral("ADD_SATELLITE|5"),
                                                          direct);
                },
                Qt::BlockingQueuedConnection);
        });

        EXPECT_TRUE(frame_->close());
        EXPECT_EQ(asked_, c.modified ? 1 : 0);
        const std::string saved = ReadAll(document);
        for (const Answer& answer : during) {
            SCOPED_TRACE(answer.command.toStdString());
            if (answer.changes) {
                EXPECT_FALSE(answer.ok) << "told OK, and left out of the document";
                EXPECT_EQ(answer.reply.toStdString(), ending);
            } else {
                EXPECT_TRUE(answer.ok) << "a reading command still answers";
            }
            EXPECT_EQ(Occurrences(saved, "<Command>" + answer.command.toStdString() + "</Command>"), 0u);
        }
        EXPECT_FALSE(directOk);
        EXPECT_EQ(direct.toStdString(), ending);
        EXPECT_EQ(Occurrences(saved, "<Command>ADD_SATELLITE|25544</Command>"),
                  c.modified && c.answer == QMessageBox::Yes ? 1u : 0u)
            << "the change told OK before the question is the one Yes saves";
        frame_.reset();
        app_->ClearModified();
    }
}

} // namespace
