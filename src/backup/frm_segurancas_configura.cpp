/*
 * Builds and runs the dialog that sets when backup copies are proposed, to which users and from
 * what hour. The constructor only lays out the fields; Carrega must run afterwards, since it
 * creates the list manager, loads the users and shows the stored schedule through mostraAgenda.
 * Saving gathers the fields into one SegurancasConfigura and writes it together with m_versao, the
 * version last read, so that a schedule changed elsewhere in the meantime is not silently
 * overwritten. After a conflict mostraAgenda runs again and renews both the fields and that
 * version.
 */
#include "backup/frm_segurancas_configura.h"

#include "app/decora_form.h"
#include "app/gravacao_do_ecra.h"
#include "app/registo_ecras.h"
#include "app/segurancas_configura_dados.h"
#include "controls/controlo_base.h"
#include "controls/ehoras.h"
#include "controls/selopta.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/registo_forms.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Both arrays run from Monday to Sunday and share their index with m_dias and with the stored
// dias. The unaccented names go into object names such as "chkTerca", read as Latin-1; the
// accented ones are captions, read as UTF-8.
const char *const NomesDias[7] = {"Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado", "Domingo"};
const char *const TextosDias[7] = {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo"};
} // namespace

frmSegurancasConfigura::frmSegurancasConfigura(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSegurancasConfigura"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // All positions and sizes here are in twips; px turns them into pixels for this dialog.
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(11205), px(5235));
    auto etiqueta = [&](QWidget *pai, const QString &t, int x, int y, int w, int h) {
        auto *l = new QLabel(t, pai);
        l->setWordWrap(h > 300); // only the label of two lines
        l->setGeometry(px(x), px(y), px(w), px(h));
    };
    etiqueta(this, QStringLiteral("Propõe a criação de Cópias de Segurança quando"), 240, 120, 4695, 255);
    m_entradaSaida = new SelOpta(this);
    m_entradaSaida->setObjectName(QStringLiteral("eselEntrada_Saida"));
    m_entradaSaida->setGeometry(px(4920), px(120), px(6135), px(315));
    etiqueta(this, QStringLiteral("Propõe a criação de Cópias de Segurança aos seguintes utilizadores"), 240, 600, 4695, 615);
    m_lvwUtilizadores = new GridView(this);
    m_lvwUtilizadores->setObjectName(QStringLiteral("lvwUtilizadores"));
    m_lvwUtilizadores->setGeometry(px(4920), px(600), px(6135), px(3015));
    etiqueta(this, QStringLiteral("Agendamento :"), 240, 1560, 1335, 255);
    m_optDia[0] = new QRadioButton(QStringLiteral("Diário"), this);
    m_optDia[0]->setGeometry(px(1680), px(1560), px(1095), px(255));
    m_optDia[1] = new QRadioButton(QStringLiteral("Semanal"), this);
    m_optDia[1]->setGeometry(px(1680), px(1920), px(1215), px(255));
    // Both buttons carry the same object name, so a lookup by name cannot tell them apart; use
    // optDia_Semana(i), with 0 daily and 1 weekly.
    for (QRadioButton *o : m_optDia)
        o->setObjectName(QStringLiteral("optDia_Semana"));
    // Checked before the toggled signals are connected, because their handler uses m_fraSemana,
    // which does not exist yet. That is why the frame is hidden by hand below.
    m_optDia[0]->setChecked(true);
    m_fraSemana = new QFrame(this);
    m_fraSemana->setObjectName(QStringLiteral("fraSemana"));
    m_fraSemana->setGeometry(px(2040), px(2280), px(1455), px(1875));
    m_fraSemana->setVisible(false);
    for (int i = 0; i < 7; ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(TextosDias[i]), m_fraSemana);
        c->setObjectName(QStringLiteral("chk") + QString::fromLatin1(NomesDias[i]));
        // The rows step by 240 twips: Sunday (i = 6) starts at 1440 and ends at 1725, inside the
        // frame's 1875.
        c->setGeometry(0, px(240 * i), px(i < 5 ? 1455 : 1215), px(285));
        c->setProperty("Tag", QStringLiteral("1"));
        m_dias[static_cast<std::size_t>(i)] = c;
    }
    auto *fraHoras = new QFrame(this);
    fraHoras->setObjectName(QStringLiteral("fraHoras"));
    fraHoras->setGeometry(px(4920), px(3720), px(6135), px(375));
    etiqueta(fraHoras, QStringLiteral("Hora a partir da qual a segurança será proposta"), 0, 0, 4335, 255);
    m_hora = new EHoras(fraHoras);
    m_hora->setObjectName(QStringLiteral("ehorHora"));
    m_hora->setSegundos(false);
    m_hora->setGeometry(px(4680), 0, px(1455), px(315));
    m_cmdGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    m_cmdGravar->setObjectName(QStringLiteral("cmdGravar"));
    m_cmdGravar->setGeometry(px(4920), px(4320), px(3015), px(735));
    m_cmdFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(px(8040), px(4320), px(3015), px(735));
    for (QWidget *w : std::initializer_list<QWidget *>{m_entradaSaida, m_lvwUtilizadores, m_optDia[0], m_optDia[1], m_hora,
                                                       m_cmdGravar, m_cmdFechar})
        w->setProperty("Tag", QStringLiteral("1"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // press one of them.
    m_cmdGravar->setAutoDefault(false);
    m_cmdFechar->setAutoDefault(false);
    // A change of choice toggles both buttons, so the handler runs twice. It reads the state of
    // the weekly button instead of the signal's argument, so the last run leaves the frame right
    // whichever button fired.
    for (QRadioButton *o : m_optDia)
        connect(o, &QRadioButton::toggled, this, [this] { m_fraSemana->setVisible(m_optDia[1]->isChecked()); });
    connect(m_cmdGravar, &QPushButton::clicked, this, &frmSegurancasConfigura::cmdGravar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmSegurancasConfigura::cmdFechar_Click);
    RegistoForms::registar(this);
}

// The list manager is released while the grid still exists: members go before the QDialog base
// deletes the child widgets. After a normal close this is the second call of Liberta.
frmSegurancasConfigura::~frmSegurancasConfigura()
{
    if (m_lista)
        m_lista->Liberta();
}

// Fills the dialog once it is built. When access rights are being created it returns before
// m_lista exists, which is why the other methods test that pointer. If the connection fails, the
// list stays without rows and m_versao stays empty.
void frmSegurancasConfigura::Carrega()
{
    if (CriandoAcessos)
        return;
    EDiv::CenterForm(this);
    // The number before each colon is the key that mostraAgenda selects and cmdGravar_Click reads
    // back: 0 for entry, 1 for exit.
    m_entradaSaida->setLista(QStringLiteral("0:Na Entrada da Aplicação;1:Na Saída da aplicação;"));
    m_lista = std::make_unique<CListViewManager>();
    m_lista->setParentForm(this);
    m_lista->setListView(m_lvwUtilizadores);
    m_lvwUtilizadores->setCaixas(true);
    m_lista->AppendColumns(QStringLiteral("Utilizador"), 5750, 0, 0, 0, QString(), QStringLiteral("Utilizador"));
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Local(conn, 600, 60, false, false, true))
        return;
    {
        // Opening, a table another session holds whole is waited for one bounded time in all; the
        // list's load and the settings' read each name who holds it.
        LeituraLimitada leitura(conn.bd());
        try {
            Bloqueios::limitaEsperaDaSessao(conn.bd());
        } catch (const RuntimeError &) {
            // the load then tells what failed
        }
        m_lista->Load(conn, FragmentoSql("SELECT utilizador FROM tabutilizadores ORDER BY utilizador"), true);
        m_lista->Check_OnOff(false);
        // Comes after the load, because it ticks rows that must already be in the grid.
        mostraAgenda(leitura);
    }
    // The inner block has ended by now, so leitura is gone before the connection it works on is
    // closed.
    Mervo::Fecha_Conneccao(conn);
    Prepara_Form(this);
}

// Used for the first showing and again after a save that has to show what is stored. When the read
// gives nothing, the fields stay as they were and m_versao stays empty.
void frmSegurancasConfigura::mostraAgenda(LeituraLimitada &leitura)
{
    const QSqlDatabase &db = leitura.bd();
    std::optional<SegurancasConfigura> c;
    // Not read, a save over a stored schedule is refused.
    m_versao.clear();
    try {
        leitura.executa([&] { c = SegurancasConfiguraDados::ler(db); },
                        QStringLiteral("As definições de agendamento não foram lidas: a tabela está bloqueada"),
                        {QStringLiteral("segurancasconfigura")});
    } catch (const EsperaExcedida &e) {
        e.avisa();
    } catch (const std::exception &) {
        // the screen keeps its defaults
    }
    if (c) {
        m_versao = c->versao;
        m_entradaSaida->setChave(QString::number(c->Entrada_Saida));
        // The value is an index into an array of two, so any other stored number leaves the
        // current choice alone. Choosing weekly also shows the days frame through the toggled
        // signal.
        if (c->Dia_Semana == 0 || c->Dia_Semana == 1)
            m_optDia[static_cast<std::size_t>(c->Dia_Semana)]->setChecked(true);
        m_hora->setConteudoHMS(c->Hora);
        for (int i = 0; i < 7; ++i)
            m_dias[static_cast<std::size_t>(i)]->setChecked(c->dias[static_cast<std::size_t>(i)] != 0);
        // Whole entries, without regard to case: "ana" is not ticked by "joana;".
        const QStringList escolhidos = c->utilizadores();
        GridModel *m = m_lvwUtilizadores->modelo();
        // The model counts rows from 0 and GetColumnValue from 1, hence r + 1. Each row is set
        // either way, so ticks from an earlier showing are cleared too.
        for (int r = 0; r < m->linhas(); ++r) {
            const QString u = m_lista->GetColumnValue(QStringLiteral("Utilizador"), r + 1).toString();
            m->setMarcada(r, escolhidos.contains(u, Qt::CaseInsensitive));
        }
    }
}

void frmSegurancasConfigura::cmdGravar_Click()
{
    Prompter &p = Prompter::actual();
    // With nobody ticked the save needs a clear yes (answer 1); anything else puts the focus on
    // the list and writes nothing.
    if (m_lista && m_lista->GetCheckedCount() == 0
        && p.alertYesNo(Caption,
                        QStringLiteral("Não indicou utilizadores.\rSe continuar desta forma, não serão propostas seguranças."),
                        QStringLiteral("Pretende continuar desta forma?"), 1, QStringLiteral("&Sim"),
                        QStringLiteral("&Não"), 2)
               != 1) {
        m_lvwUtilizadores->setFocus();
        return;
    }
    SegurancasConfigura c;
    const GridModel *m = m_lvwUtilizadores->modelo();
    // Each name is closed by a semicolon: with "ana" and "rui" ticked the text is "ana;rui;", and
    // with none it is empty. This is the form mostraAgenda takes apart again.
    for (int r = 0; r < m->linhas(); ++r)
        if (m->marcada(r))
            c.Utilizadores += m_lista->GetColumnValue(QStringLiteral("Utilizador"), r + 1).toString() + u';';
    c.Entrada_Saida = m_entradaSaida->chave().toInt();
    c.Dia_Semana = m_optDia[0]->isChecked() ? 0 : 1;
    c.Hora = m_hora->ConteudoHMS();
    // The ticked days are stored even when daily is chosen and their frame is hidden, so going
    // back to weekly finds them again.
    for (int i = 0; i < 7; ++i)
        c.dias[static_cast<std::size_t>(i)] = m_dias[static_cast<std::size_t>(i)]->isChecked() ? 1 : 0;
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Local(conn, 600, 60, false, false, true))
        return;
    const GravacaoDoEcra gravacao{
        // The choices give way to the schedule as now stored.
        .mostraGuardado =
            [&] {
                // mostraAgenda also renews m_versao, so the next save is measured against the
                // schedule the user now sees.
                LeituraLimitada leitura(conn.bd());
                mostraAgenda(leitura);
            },
        .relataErro =
            [&](const ErrorInfo &erro) {
                p.alertError(Caption, QStringLiteral("cmdGravar"), 0, erro.number, erro.description, &erro);
            },
    };
    const bool gravado =
        gravacao.executa([&] { m_versao = SegurancasConfiguraDados::gravar(conn.bd(), c, m_versao); });
    // Closed before the message, so the connection is not held open while the user reads it.
    Mervo::Fecha_Conneccao(conn);
    if (gravado)
        p.alertInfo(Caption, QStringLiteral("Configurações Gravadas!"), 0, QStringLiteral("&Ok"));
}

void frmSegurancasConfigura::cmdFechar_Click() { close(); }

void frmSegurancasConfigura::closeEvent(QCloseEvent *e)
{
    if (m_lista)
        m_lista->Liberta();
    QDialog::closeEvent(e);
}
