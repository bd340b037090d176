/*
 * Carries a click on an e-mail button from the screen to the desktop's mail program. EnviaEmail
 * copies the screen into a snapshot, has the mail composed, and then either shows the refusal or
 * opens the messages one after another, logging each after it was opened. Reading and composing
 * finish before the first message is opened, so a failed read leaves nothing half sent.
 */
#include "movements/viagens_email_envio.h"

#include "app/loggeral.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/frm_mov_viagens.h"
#include "movements/viagens_assinatura.h"
#include "movements/viagens_email_dados.h"
#include "services/ligacao.h"
#include "util/abridor.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace Viagens {

namespace {

// Names the click in the error box shown when reading or composing fails.
QString nomeClique(EmailViagem qual)
{
    switch (qual) {
    case EmailViagem::Agencia:
        return QStringLiteral("cmdSendMail_Agencia_Click");
    case EmailViagem::Hotel:
        return QStringLiteral("cmdSendMail_Hotel_Click");
    case EmailViagem::Passageiro:
        return QStringLiteral("cmdSendMail_Passageiro_Click");
    case EmailViagem::PassageiroCustos:
        return QStringLiteral("cmdSendMail_PassageiroCustos_Click");
    case EmailViagem::Seguradora:
        return QStringLiteral("cmdSendMail_Seguradora_Click");
    }
    return {};
}

void aviso(const QString &texto)
{
    Prompter::actual().alertInfo(QString(), texto, 0, QStringLiteral("&Ok"));
}

} // namespace

// Copies texts and ticks by value, so the composers never touch a widget and later edits on the
// screen do not alter the mail.
InstantaneoEmail InstantaneoDoEcra(const frmMovViagens &ecra)
{
    const frmMovViagens::Controlos &u = ecra.ui();
    InstantaneoEmail v;
    v.passageiro = u.txtPassageiro->text();
    v.agencia = u.txtAgencia->text();
    v.motivoViagem = u.txtMotivoViagem->text();
    v.viatura = u.txtViatura->text();
    v.seguradora = u.txtSeguradora->text();
    v.lblPassageiro = u.lblPassageiro->text();
    v.lblMotivoViagem = u.lblMotivoViagem->text();
    v.lblViatura = u.lblViatura->text();
    v.comHotel = u.chkComHotel->isChecked();
    v.comViatura = u.chkComViatura->isChecked();
    v.comSeguro = u.chkComSeguro->isChecked();
    // List rows are numbered from 1, and their order becomes the order of the legs, which the
    // costs mail relies on for start and end.
    for (qint32 n = 1; n <= u.lvwViagens->linhas(); ++n) {
        const auto c = [&](const char *campo) {
            return MervoListas::lvw_GetValue(u.lvwViagens, n, QString::fromLatin1(campo));
        };
        // Filled by position, so these column names must follow the field order of PernaEmail.
        v.pernas.push_back(PernaEmail{c("Data"), c("Hora"), c("Origem"), c("Destino"), c("ListaEspera"), c("Hotel"),
                                      c("HotelDesignacao"), c("HotelEntrada"), c("HotelSaida")});
    }
    // Bounded by both the array and the list: missing rows stay empty. Row 1 goes to index 0 and
    // row 8 to index 7, which the costs mail prints as the total.
    for (qint32 n = 1; n <= qint32(v.custos.size()) && n <= u.lvwCustos->linhas(); ++n)
        v.custos[std::size_t(n - 1)] = MervoListas::lvw_GetValue(u.lvwCustos, n, QStringLiteral("Valor"));
    return v;
}

void EnviaEmail(EmailViagem qual, frmMovViagens &ecra)
{
    // While the grid is loading, the legs and costs may be incomplete, so the click is ignored.
    if (ecra.blnCarregandoGrelha())
        return;
    const frmMovViagens::Controlos &u = ecra.ui();
    // Copied once, then used both for the blank check and in the log entry of each message;
    // without a number the click does nothing.
    const QString processo = u.lblIdProcesso->text();
    if (EDiv::TrimBrancos(processo).isEmpty())
        return;

    // One connection serves the master rows, the signature and the log entries, so it must live
    // until the loop ends.
    const Ligacao geral = Ligacao::geral();
    ComposicaoEmail c;
    // Covers the reader, the snapshot and the signature lines; a RuntimeError from them is shown,
    // and no message is opened.
    try {
        LeitorMestresEmailBd leitor(geral.bd());
        c = CompoeEmail(qual, InstantaneoDoEcra(ecra), leitor,
                        LinhasAssinaturaEmail(geral.bd(), EstadoLogin::actual().UtilizadorActual));
    } catch (const RuntimeError &e) {
        Prompter::actual().alertError(QString::fromUtf8(frmMovViagens::Caption), nomeClique(qual), 0,
                                      e.info().number, e.info().description);
        return;
    }
    if (!c.recusa.isEmpty()) {
        aviso(c.recusa);
        QCheckBox *foco = c.foco == ComposicaoEmail::Foco::ComHotel    ? u.chkComHotel
                          : c.foco == ComposicaoEmail::Foco::ComSeguro ? u.chkComSeguro
                                                                       : nullptr;
        // A disabled box cannot take the focus, so the notice stands alone then.
        if (foco && foco->isEnabled())
            foco->setFocus();
        return;
    }
    // An empty list passes straight through, with no notice and no log entry. The address is
    // already percent-encoded ASCII, so toLatin1 loses nothing and fromEncoded keeps the escapes
    // rather than encoding them again.
    for (const MensagemEmail &m : c.mensagens) {
        // A message the desktop did not take is neither logged nor followed by the others.
        if (!Abridor::actual().abrir(QUrl::fromEncoded(EnderecoEmail(m).toLatin1(), QUrl::StrictMode), &ecra)) {
            aviso(QStringLiteral("Não foi possível abrir a mensagem no programa de email."));
            return;
        }
        // Written after the hand-over succeeded: the entry says the message was opened in the mail
        // program, not that the user sent it.
        Grava_LogGeral(geral, QString::fromUtf8(frmMovViagens::Caption), AccaoLogEmail(qual),
                       QStringLiteral("Processo: ") + processo + QStringLiteral("  Email: ") + m.para);
    }
}

} // namespace Viagens
