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
class ModalAnswer : public QObject
{
public:
    using Answer = std::function<void(QWidget *dialog)>;

    explicit ModalAnswer(Answer answer)
        : m_answer(std::move(answer))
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

    bool answered() const { return m_answered; }
    QString dialogText() const { return m_text; }
    QString dialogTitle() const { return m_title; }

private:
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        m_poll.stop();
        m_answered = true;
        m_title = dialog->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            m_text = box->text();
        m_answer(dialog);
    }

    Answer m_answer;
    QTimer m_poll;
    bool m_answered = false;
    QString m_text;
    QString m_title;
};
