#include "app/FleetReportWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

FleetReportWindow::FleetReportWindow(QString connection, std::function<void(const QByteArray& csv)> exportCsv,
                                     QWidget* parent)
    : QDialog(parent)
    , m_connection(std::move(connection))
    , m_onlySince(new QCheckBox(tr("Only from"), this))
    , m_since(new QDateEdit(QDate::currentDate().addDays(-7), this))
    , m_table(new QTableView(this))
    , m_status(new QLabel(this))
    , m_refresh(new QPushButton(tr("Refresh"), this))
    , m_export(new QPushButton(tr("Export CSV..."), this))
{
    setWindowTitle(tr("Fleet Report"));
    resize(860, 420);
    m_since->setCalendarPopup(true);
    m_since->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_since->setEnabled(false);
    m_table->setModel(&m_model);
    m_table->setAccessibleName(tr("Fleet report"));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_export->setEnabled(false);
    auto* filter = new QHBoxLayout;
    filter->addWidget(m_onlySince);
    filter->addWidget(m_since);
    filter->addStretch();
    filter->addWidget(m_refresh);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_export, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    setTabOrder(m_onlySince, m_since);
    setTabOrder(m_since, m_refresh);
    setTabOrder(m_refresh, m_table);
    setTabOrder(m_table, m_export);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_onlySince, &QCheckBox::toggled, m_since, &QWidget::setEnabled);
    connect(m_refresh, &QPushButton::clicked, this, &FleetReportWindow::refresh);
    connect(m_export, &QPushButton::clicked, this, [this, exportCsv] { exportCsv(m_model.csv()); });
    connect(&m_model, &FleetReportModel::loaded, this, [this](int rows) {
        m_refresh->setEnabled(true);
        m_export->setEnabled(rows > 0);
        m_status->setText(rows == 0 ? tr("The fleet store has no uploads for these days.")
                                    : tr("%n row(s): per station, image and day.", nullptr, rows));
        m_table->resizeColumnsToContents();
    });
    connect(&m_model, &FleetReportModel::failed, this, [this](const QString& message) {
        m_refresh->setEnabled(true);
        m_status->setText(message);
    });
    refresh();
}

void FleetReportWindow::refresh()
{
    m_refresh->setEnabled(false);
    m_status->setText(tr("Reading the report from the fleet store..."));
    m_model.load(m_connection, m_onlySince->isChecked() ? std::optional(m_since->date()) : std::nullopt);
}
