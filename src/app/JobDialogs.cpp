#include "app/JobDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("JobDialogs", text);
}

} // namespace

JobFileOpener systemJobFileOpener(QWidget* parent)
{
    return [parent](const QString& folder) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent, tr("Open Job"), folder,
                                                          tr("Production jobs (*.vfjob);;All files (*)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

NewJobAsker systemNewJobAsker(QWidget* parent)
{
    return [parent](const QString& suggestedName) -> std::optional<NewJobAnswer> {
        QDialog dialog(parent);
        dialog.setWindowTitle(tr("New Job"));
        // Wide enough for a line's name and the explanation in four lines.
        dialog.setMinimumWidth(460);
        auto* name = new QLineEdit(suggestedName, &dialog);
        auto* passphrase = new QLineEdit(&dialog);
        passphrase->setEchoMode(QLineEdit::Password);
        auto* again = new QLineEdit(&dialog);
        again->setEchoMode(QLineEdit::Password);
        auto* explanation = new QLabel(
            tr("The job takes the chosen image and the station's retries, time limits, slot names, serial "
               "numbers, boot check and fleet store. The engineer passphrase is optional; only a hash of it "
               "is saved."),
            &dialog);
        explanation->setTextFormat(Qt::PlainText);
        explanation->setWordWrap(true);
        auto* mismatch = new QLabel(&dialog);
        mismatch->setTextFormat(Qt::PlainText);
        auto* form = new QFormLayout;
        form->addRow(tr("Job name:"), name);
        form->addRow(tr("Engineer passphrase:"), passphrase);
        form->addRow(tr("Passphrase again:"), again);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(explanation);
        layout->addLayout(form);
        layout->addWidget(mismatch);
        layout->addWidget(buttons);
        const auto check = [&] {
            const bool same = passphrase->text() == again->text();
            mismatch->setText(same ? QString() : tr("The two passphrases differ."));
            buttons->button(QDialogButtonBox::Ok)->setEnabled(!name->text().trimmed().isEmpty() && same);
        };
        for (QLineEdit* field : {name, passphrase, again})
            QObject::connect(field, &QLineEdit::textChanged, &dialog, check);
        check();
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return NewJobAnswer{name->text().trimmed(), passphrase->text()};
    };
}
