/*
 * Ties one QMessageBox to one boolean flag of WindowState, reached through the member pointers in
 * m_alert. followFlag compares the flag with m_box and either opens a box or takes it away. A box
 * the operator closes reports through finished to answered, which lowers the flag and then runs
 * the chosen button's action. m_box is the shared record of whether an alert is up, so both ways
 * of closing clear it before anything else.
 */
#include "app/AlertPresenter.h"

#include "ui/WindowState.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr auto buttonIndexKey = "alertButtonIndex";
} // namespace

AlertPresenter::AlertPresenter(WindowState& state, QWidget& window, Alert alert)
    : QObject(&window)
    , m_state(state)
    , m_window(window)
    , m_alert(std::move(alert))
{
    // A change signal only reports later changes, so the constructor also calls followFlag once at
    // its end for a flag that is already raised.
    connect(&m_state, m_alert.raisedChanged, this, &AlertPresenter::followFlag);
    if (m_alert.messageChanged) {
        connect(&m_state, m_alert.messageChanged, this, [this] {
            if (m_box)
                m_box->setInformativeText(m_alert.message());
        });
    }
    followFlag();
}

void AlertPresenter::followFlag()
{
    const bool raised = (m_state.*m_alert.isRaised)();
    if (raised && !m_box) {
        present();
    } else if (!raised && m_box) {
        // Lowered from elsewhere: take the alert away without running any button's action.
        QMessageBox* box = m_box;
        m_box.clear();
        // Closing emits finished, which would otherwise reach answered and run the cancel button's
        // action.
        box->disconnect(this);
        box->close();
    }
}

void AlertPresenter::present()
{
    auto* box = new QMessageBox(&m_window);
    // The box deletes itself once closed, and the QPointer m_box then cannot dangle.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(m_alert.icon);
    box->setWindowTitle(m_alert.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(m_alert.title);
    box->setInformativeText(m_alert.message());
    // The informative label would otherwise guess at rich text from what the message holds.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        // Long enough lines that a two-paragraph message reads as paragraphs, not a column.
        informative->setMinimumWidth(380);
    }
    QFont headline = box->font();
    headline.setBold(true);
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        text->setFont(headline);

    for (qsizetype index = 0; index < m_alert.buttons.size(); ++index) {
        const Button& button = m_alert.buttons.at(index);
        QPushButton* pushButton =
            box->addButton(button.text, button.isCancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        // The position in m_alert.buttons travels with the push button, so answered can find the
        // entry again from the clicked widget.
        pushButton->setProperty(buttonIndexKey, index);
        if (button.isCancel)
            box->setEscapeButton(pushButton);
        else
            box->setDefaultButton(pushButton);
    }
    connect(box, &QMessageBox::finished, this, [this, box] { answered(box->clickedButton()); });
    m_box = box;
    box->open();
}

void AlertPresenter::answered(QAbstractButton* clicked)
{
    // Cleared before the flag is lowered: a followFlag triggered by that change finds no box and
    // does nothing. An action that raises the flag again can then get a new box.
    m_box.clear();
    (m_state.*m_alert.setRaised)(false);
    for (qsizetype index = 0; index < m_alert.buttons.size(); ++index) {
        const Button& button = m_alert.buttons.at(index);
        // Closed without a button (the window's close control) counts as the cancel button.
        const bool chosen =
            clicked ? clicked->property(buttonIndexKey).toLongLong() == index : button.isCancel;
        if (chosen) {
            if (button.action)
                button.action();
            return;
        }
    }
}
