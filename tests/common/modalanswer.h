#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

// Answers the next modal dialog that the code under test opens: waits for
// it on the event loop, remembers its text, then runs the given answer.
// Usage: ModalAnswer answer(ModalAnswer::clickButton("取消"));
// Given several answers, it answers that many dialogs in turn, including a
// dialog that an answer itself opens (the file dialog's "replace?").
class ModalAnswer : public QObject
{
public:
    using Answer = std::function<void(QWidget *dialog)>;

    explicit ModalAnswer(Answer answer) : ModalAnswer(QList<Answer> { std::move(answer) }) { }

    explicit ModalAnswer(QList<Answer> answers) : m_answers(std::move(answers))
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswer::poll);
        m_poll.start(10);
    }

    // Clicks the message-box button whose text is `buttonText`.
    static Answer clickButton(const QString &buttonText)
    {
        return Answer([buttonText](QWidget *dialog) {
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
                if (QString(button->text()).remove(QLatin1Char('&')) == buttonText) {
                    button->click();
                    return;
                }
            }
            dialog->close();
        });
    }

    // Accepts a file dialog with `path`, or cancels it when `path` is empty.
    static Answer chooseFile(const QString &path)
    {
        return Answer([path](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            if (!fileDialog || path.isEmpty()) {
                static_cast<QDialog *>(dialog)->reject();
                return;
            }
            // The dialog lists a new folder in the background and refills
            // its name field when that is done: change folder first, let it
            // settle, then type the name and accept at once.
            const QFileInfo target(path);
            fileDialog->setDirectory(target.absolutePath());
            QTest::qWait(300);
            if (auto *nameEdit = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nameEdit->setText(target.fileName());
            else
                fileDialog->selectFile(path);
            QMetaObject::invokeMethod(fileDialog, "accept");
        });
    }

    // True once every answer has been given. The rest describes the last
    // dialog answered; the text and its format are a message box's.
    bool answered() const { return m_answered; }
    QString dialogText() const { return m_text; }
    Qt::TextFormat dialogTextFormat() const { return m_textFormat; }
    QString dialogTitle() const { return m_title; }
    QWidget *dialogParent() const { return m_parent; }

private:
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        // A dialog answered once may still be the modal one for a while
        // (a file dialog finishing its accept after its "replace?" box).
        if (!dialog || m_seen.contains(dialog))
            return;
        m_seen.append(dialog);
        m_title = dialog->windowTitle();
        m_parent = dialog->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            m_text = box->text();
            m_textFormat = box->textFormat();
        }
        const Answer answer = m_answers.takeFirst();
        if (!m_answers.isEmpty()) {
            // Return first: this timer does not fire again while its own
            // handler runs, and the answer may open the next dialog.
            QTimer::singleShot(0, dialog, [answer, dialog] { answer(dialog); });
            return;
        }
        m_poll.stop();
        m_answered = true;
        answer(dialog);
    }

    QList<Answer> m_answers;
    QTimer m_poll;
    QList<QPointer<QWidget>> m_seen;
    bool m_answered = false;
    QString m_text;
    Qt::TextFormat m_textFormat = Qt::AutoText;
    QString m_title;
    QPointer<QWidget> m_parent;
};
