/*
 * Shows the company name found for an import and asks whether to go on. ShowForm prepares the
 * dialog, runs it modally and returns the answer as a bool. The answer is false from the start and
 * only the continue button makes it true, so every other way of leaving means no.
 */
#include "backup/frm_seguranca_show_info.h"

#include "app/decora_form.h"
#include "controls/controlo_base.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/registo_forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSegurancaShowInfo::frmSegurancaShowInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSegurancaShowInfo"));
    setWindowTitle(QStringLiteral("Zelvani")); // untitled, window managers show "Untitled"
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(9870), px(2715));
    auto *label6 = new QLabel(QStringLiteral("O ficheiro que vai importar contém dados da seguinte empresa :"), this);
    label6->setObjectName(QStringLiteral("Label6"));
    QFont negrito = label6->font();
    negrito.setBold(true);
    label6->setFont(negrito);
    label6->setGeometry(px(240), px(240), px(9375), px(375));
    auto *label1 = new QLabel(QStringLiteral("Nome :"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(px(240), px(840), px(1215), px(360));
    m_txtNome = new QLineEdit(this);
    m_txtNome->setObjectName(QStringLiteral("txtNome"));
    m_txtNome->setReadOnly(true);
    m_txtNome->setGeometry(px(1560), px(840), px(8055), px(360));
    m_cmdContinuar = new QPushButton(QStringLiteral("Continuar"), this);
    m_cmdContinuar->setObjectName(QStringLiteral("cmdContinuar"));
    m_cmdContinuar->setGeometry(px(240), px(1800), px(4575), px(735));
    m_cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(px(4920), px(1800), px(4695), px(735));
    connect(m_cmdContinuar, &QPushButton::clicked, this, &frmSegurancaShowInfo::cmdContinuar_Click);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &frmSegurancaShowInfo::cmdCancelar_Click);
    RegistoForms::registar(this);
}

// Resets the answer as well as the name, so a dialog prepared again does not start with the
// previous reply.
void frmSegurancaShowInfo::prepara(const QString &Nome)
{
    Decora_Form(this, true, true);
    EDiv::CenterForm(this);
    Prepara_Form(this);
    m_txtNome->setText(Nome);
    m_resposta = false;
}

bool frmSegurancaShowInfo::ShowForm(const QString &, const QString &Nome)
{
    frmSegurancaShowInfo janela(QApplication::activeWindow());
    janela.prepara(Nome);
    // A busy cursor set by the caller would otherwise stay over a dialog that is waiting for the
    // user.
    Ponteiro::definir(Qt::ArrowCursor);
    janela.exec();
    return janela.Resposta();
}

void frmSegurancaShowInfo::cmdContinuar_Click()
{
    // The answer is stored before done ends the exec loop, since ShowForm reads it right after.
    m_resposta = true;
    hide();
    done(Accepted);
}

// Esc does not pass through here; it goes to QDialog's own reject, and the false set by prepara
// stands.
void frmSegurancaShowInfo::cmdCancelar_Click()
{
    m_resposta = false;
    hide();
    done(Rejected);
}

void frmSegurancaShowInfo::closeEvent(QCloseEvent *e)
{
    // The close box cancels: never the answer of an earlier use.
    m_resposta = false;
    QDialog::closeEvent(e);
}
