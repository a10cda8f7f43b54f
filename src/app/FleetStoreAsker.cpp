#include "app/FleetStoreAsker.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FleetStoreAsker", text);
}

} // namespace

FleetStoreAsker systemFleetStoreAsker(QWidget* parent)
{
    return [parent](const std::optional<FleetStoreSettings>& current) -> std::optional<FleetStoreAnswer> {
        QDialog dialog(parent);
        dialog.setWindowTitle(tr("Fleet Store"));
        auto* explanation = new QLabel(
            tr("Every upload record line is also sent to a PostgreSQL fleet store that collects the lines of "
               "every station. The connection is a postgresql:// address or keyword=value pairs, without a "
               "password: PostgreSQL reads it from ~/.pgpass (or the file PGPASSFILE names) or a service "
               "file."),
            &dialog);
        explanation->setTextFormat(Qt::PlainText);
        explanation->setWordWrap(true);
        auto* connection = new QLineEdit(current ? current->connection : QString(), &dialog);
        connection->setPlaceholderText(QStringLiteral("postgresql://station@db.line.local/production"));
        connection->setMinimumWidth(420);
        auto* station = new QLineEdit(current ? current->station : QString(), &dialog);
        station->setPlaceholderText(QSysInfo::machineHostName());
        station->setMaxLength(int(FleetStoreSettings::maxStationLength));
        auto* refusal = new QLabel(&dialog);
        refusal->setTextFormat(Qt::PlainText);
        refusal->setWordWrap(true);
        refusal->setVisible(false);
        auto* form = new QFormLayout;
        form->addRow(tr("Connection:"), connection);
        form->addRow(tr("Station name:"), station);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QPushButton* turnOff = buttons->addButton(tr("Send Nowhere"), QDialogButtonBox::DestructiveRole);
        turnOff->setEnabled(current.has_value());
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(explanation);
        layout->addLayout(form);
        layout->addWidget(refusal);
        layout->addWidget(buttons);

        std::optional<FleetStoreAnswer> answer;
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(turnOff, &QPushButton::clicked, &dialog, [&] {
            answer = FleetStoreAnswer{};
            dialog.accept();
        });
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            const FleetStoreSettings settings{connection->text().trimmed(), station->text().trimmed()};
            if (const std::optional<QString> why = settings.refusal()) {
                refusal->setText(*why);
                refusal->setVisible(true);
                return;
            }
            answer = FleetStoreAnswer{settings};
            dialog.accept();
        });
        dialog.exec();
        return answer;
    };
}
