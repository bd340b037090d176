#include "app/procedimento_login.h"

#include "app/acessos_chaves.h"
#include "app/acessos_direitos.h"
#include "app/acessos_interno.h"
#include "app/adatabase.h"
#include "app/login_definicoes.h"
#include "app/numeracao_preparada.h"
#include "app/registo_ecras.h"
#include "app/reposicao_interrompida.h"
#include "services/base_servidor_fechada.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/falha_ligacao.h"
#include "services/leitura_limitada.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSqlQuery>

namespace {

// A refusal the server gave a cause for (a full disk...) is said in Portuguese alone; the pass's
// own messages are Portuguese already.
QString textoFalhaEstrutura(const ADataBase::ResultadoEstrutura &r)
{
    const QString causa = CausaServidor(r.numero);
    return causa.isEmpty() ? r.erro : causa + u'.';
}

const QString Zelvani = QStringLiteral("Zelvani");

const QString TextoEmUso = QStringLiteral(
    "Este utilizador já se encontra em uso!\r"
    "Para que seja garantida a consistência da informação, apenas é permitido um acesso por utilizador.\r"
    "Para evitar ver esta mensagem, cada utilizador deve entrar com o seu Login!");

const QString TextoCriadaNoutroPosto =
    QStringLiteral("A Base de Dados já existe: foi criada entretanto noutro posto de trabalho.");

void deixaCorrerEventos() { QCoreApplication::processEvents(); }

bool vazio(const QString &texto) { return EDiv::TrimBrancos(texto).isEmpty(); }

// While the entry runs, every lock wait of the shared connection is bounded as a save's is: a
// table another session keeps locked stops the entry within the bound, naming who holds it,
// instead of leaving the window waiting for the statement time limit. The session's own setting
// comes back afterwards (a connection closed meanwhile needs nothing).
class EsperaLimitadaDaEntrada {
public:
    explicit EsperaLimitadaDaEntrada(QSqlDatabase db) : m_db(std::move(db))
    {
        try {
            m_anterior = Bloqueios::limitaEsperaDaSessao(m_db);
        } catch (const RuntimeError &) {
            // A connection that cannot take a setting fails at the entry's next statement.
        }
    }
    ~EsperaLimitadaDaEntrada()
    {
        if (m_anterior.isEmpty() || !m_db.isOpen())
            return;
        QSqlQuery q(m_db);
        executaIsolado(q, m_db, FragmentoSql(QStringLiteral("SELECT set_config('lock_timeout', ?, false)"), {m_anterior}));
    }
    EsperaLimitadaDaEntrada(const EsperaLimitadaDaEntrada &) = delete;
    EsperaLimitadaDaEntrada &operator=(const EsperaLimitadaDaEntrada &) = delete;

private:
    QSqlDatabase m_db;
    QString m_anterior;
};

// The login's row of the program's own right, read within `leitura`'s bound: Presente with its
// Value (Null for Null), Ausente, or Falha when unreadable for another reason than a lock.
acessos_interno::Leitura leDireitoPrograma(LeituraLimitada &leitura, const QString &login, QVariant &valor)
{
    acessos_interno::Leitura lido = acessos_interno::Leitura::Falha;
    leitura.executa(
        [&] {
            QSqlError erro;
            lido = acessos_interno::valorLinha(leitura.bd(), login, ChaveAplicacao, valor, &erro);
            if (lido == acessos_interno::Leitura::Falha && ErroBaseDados(erro).number == ErroNumero::BloqueioIndisponivel)
                throw RuntimeError(ErroBaseDados(erro));
        },
        QStringLiteral("A entrada esperou demasiado e não foi feita: a tabela Acessos está bloqueada"),
        {QStringLiteral("Acessos")});
    return lido;
}

} // namespace

ProcedimentoLogin::ProcedimentoLogin(VistaLogin &vista, GanchosLogin ganchos, QString baseDados, QSettings *settings)
    : m_vista(vista), m_ganchos(std::move(ganchos)), m_baseDados(std::move(baseDados)), m_settings(settings)
{
}

ProcedimentoLogin::~ProcedimentoLogin() = default;

QSettings &ProcedimentoLogin::settings()
{
    if (m_settings)
        return *m_settings;
    if (!m_settingsProprios)
        m_settingsProprios = std::make_unique<QSettings>();
    return *m_settingsProprios;
}

bool ProcedimentoLogin::PassaPortaAplicacao(const QString &login, bool superUtilizador)
{
    const QString maiusculas = login.toUpper();
    return maiusculas == u"SUPERVISOR" || maiusculas == u"SA" || superUtilizador;
}

int ProcedimentoLogin::ComparaVersoes(const QString &versaoPrograma, const QString &versaoBaseDados)
{
    const int c = versaoPrograma.compare(versaoBaseDados);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString ProcedimentoLogin::TituloVersao(const QString &versaoPrograma)
{
    const auto numero = [&](int i) { return QString::number(versaoPrograma.mid(i * 4, 4).toInt()); };
    return QStringLiteral("CONTROLO DE VERSÃO - A versão deste aplicativo é [%1.%2.%3].")
        .arg(numero(0), numero(1), numero(2));
}

// --- Opening, the option list, the unload ---

void ProcedimentoLogin::Abrir(bool blnPrimeiraEntrada)
{
    m_vista.setCaption(Zelvani);
    const DefinicoesLogin::Valores guardados = DefinicoesLogin::Ler(settings());
    m_vista.setListaTipos(ListaTipos);
    m_vista.setTipo(QStringLiteral("SQL"));
    m_vista.setTipo(guardados.tipo);
    m_vista.setTexto(Caixa::Servidor, guardados.servidor);
    EstadoLogin::actual().BaseDadosActual = m_baseDados;

    if (m_vista.tipo() == u"SQL") {
        m_vista.setCaixaActiva(Caixa::Login, true);
        m_vista.setTexto(Caixa::Login, guardados.utilizador);
        m_vista.mostra();
        if (!vazio(m_vista.texto(Caixa::Login))) {
            deixaCorrerEventos();
            m_vista.repinta();
            m_vista.foco(Caixa::Password);
        }
        return;
    }
    m_vista.setCaixaActiva(Caixa::Login, false);
    m_vista.setTexto(Caixa::Login, QString());
    m_vista.setTexto(Caixa::Password, QString());
    // Under Windows authentication a log-off is the end: there is nobody else to log in as.
    if (!blnPrimeiraEntrada && m_ganchos.terminar)
        m_ganchos.terminar(EstadoSaida::Normal);
}

void ProcedimentoLogin::SelClick()
{
    const bool sql = m_vista.tipo() == u"SQL";
    if (!sql) {
        m_vista.setTexto(Caixa::Login, QString());
        m_vista.setTexto(Caixa::Password, QString());
    }
    m_vista.setCaixaActiva(Caixa::Login, sql);
    m_vista.setCaixaActiva(Caixa::Password, sql);
}

void ProcedimentoLogin::Descarregou()
{
    DefinicoesLogin::Valores v;
    v.tipo = m_vista.tipo();
    v.servidor = m_vista.texto(Caixa::Servidor);
    v.utilizador = v.tipo == u"SQL" ? m_vista.texto(Caixa::Login) : QString();
    // Said once: the window unloads at every log-off, and the folder stays as it is.
    if (!DefinicoesLogin::Gravar(settings(), v) && !m_avisouGravacao) {
        m_avisouGravacao = true;
        Prompter::actual().alertInfo(Zelvani, DefinicoesLogin::FalhaGravacao(settings()), 2, QStringLiteral("&Ok"));
    }
}

// --- The login browser ---

void ProcedimentoLogin::SaidaLogin()
{
    if (m_noBrowser || m_aConfirmar)
        return;
    const QString texto = EDiv::TrimBrancos(m_vista.texto(Caixa::Login));
    if (texto.startsWith(u'\\') || texto.startsWith(u'/'))
        MostraLoginsServidor();
}

void ProcedimentoLogin::MostraLoginsServidor()
{
    // Its own messages take the focus from the login box: that is no new leaving.
    m_noBrowser = true;
    EstadoLogin &e = EstadoLogin::actual();
    Ligacao geral = Ligacao::geral();
    QString password = e.PasswordActual;
    if (Mervo::Abre_Connexao(geral, e.ServidorActual, e.BaseDadosActual, e.UtilizadorActual, password, QString(),
                             e.TipoAutenticacao, 0, 60, false)) {
        const QString escolhido = m_ganchos.escolheLogin ? m_ganchos.escolheLogin(e.ServidorActual) : QString();
        if (!escolhido.isEmpty())
            m_vista.setTexto(Caixa::Login, escolhido);
        fechaLigacaoGeral();
    } else {
        m_vista.setTexto(Caixa::Login, QString());
        m_vista.setTexto(Caixa::Password, QString());
    }
    m_noBrowser = false;
}

// --- "&Fechar" ---

void ProcedimentoLogin::cmdFechar_Click()
{
    EstadoLogin::actual().BaseDadosActual.clear();
    Mervo::Utilizador_Saida(m_vista.texto(Caixa::Login));
    m_vista.descarrega();
    descarregaMenu();
    if (m_ganchos.terminar)
        m_ganchos.terminar(EstadoSaida::Normal);
}

// --- "O&K" ---

void ProcedimentoLogin::cmdOK_Click()
{
    // A click or Enter while a confirmation runs.
    if (!m_vista.activa() || m_aConfirmar)
        return;
    m_aConfirmar = true;
    confirma();
    m_aConfirmar = false;
}

void ProcedimentoLogin::interrompe(std::optional<Caixa> foco)
{
    m_vista.setActiva(true);
    deixaCorrerEventos();
    Ponteiro::normal();
    if (foco && m_vista.caixaActiva(*foco))
        m_vista.foco(*foco);
}

void ProcedimentoLogin::fechaLigacaoGeral()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

void ProcedimentoLogin::descarregaMenu()
{
    QString menu = QStringLiteral("WMenu");
    if (Mervo::IsLoaded(menu))
        Mervo::Form_Fecha(menu);
}

void ProcedimentoLogin::confirma()
{
    EstadoLogin &e = EstadoLogin::actual();
    Prompter &prompter = Prompter::actual();

    // 2-3. The window waits; the boxes become the login state.
    m_vista.setActiva(false);
    m_vista.repinta();
    deixaCorrerEventos();
    e.ServidorActual = m_vista.texto(Caixa::Servidor);
    e.TipoAutenticacao = m_vista.tipo();
    const bool sql = e.TipoAutenticacao == u"SQL";
    // Roles are lower-case: "Ana " and "ana" are one login.
    e.UtilizadorActual = sql ? EDiv::TrimBrancos(m_vista.texto(Caixa::Login)).toLower()
                             : EDiv::TrimBrancos(m_vista.texto(Caixa::Login));
    e.PasswordActual = m_vista.texto(Caixa::Password);
    e.SuperUtilizador = false;

    // 4-5. What must be typed.
    if (vazio(e.ServidorActual)) {
        m_vista.setActiva(true);
        m_vista.foco(Caixa::Servidor);
        return;
    }
    if (sql && vazio(e.UtilizadorActual)) {
        m_vista.setActiva(true);
        m_vista.foco(Caixa::Login);
        return;
    }
    Ponteiro::definir(Qt::WaitCursor);

    // 7. The server, on its own database: the connection's message says what failed. The
    // catalogue tells whether the company database exists; a failed open cannot. A program
    // login may not enter the server's own database: its company's answers instead.
    std::optional<bool> existe;
    {
        Ligacao teste;
        QString password = e.PasswordActual;
        QSqlError falha;
        const auto mostraFalha = [&] {
            prompter.alertInfo(QStringLiteral("Não foi possível estabelecer a Ligação"), MensagemFalhaLigacao(falha), 2,
                               QStringLiteral("&Ok"));
            interrompe(Caixa::Password);
        };
        if (Mervo::Abre_Connexao(teste, e.ServidorActual, QStringLiteral("Master"), e.UtilizadorActual, password,
                                 QString(), e.TipoAutenticacao, 15, 15, true, &falha)) {
            existe = ADataBase::databaseExists(teste, e.BaseDadosActual);
            // What a whole restore killed half-way left, mended when this login may.
            if (existe == true)
                if (const QStringList feito = ReposicaoInterrompida::repara(teste.bd(), e.BaseDadosActual);
                    !feito.isEmpty()) {
                    Ponteiro::normal();
                    prompter.alertInfo(QStringLiteral("Reposição da empresa completa"), feito.join(u'\r'), 0,
                                       QStringLiteral("&Ok"));
                    Ponteiro::definir(Qt::WaitCursor);
                }
        } else if (!BaseDoServidorFechada(falha)) {
            mostraFalha();
            return;
        } else if (Mervo::Abre_Connexao(teste, e.ServidorActual, e.BaseDadosActual, e.UtilizadorActual, password,
                                        QString(), e.TipoAutenticacao, 15, 15, true, &falha)) {
            existe = true;
        } else if (CausaDaFalhaLigacao(falha) == CausaFalhaLigacao::BaseInexistente) {
            existe = false;
        } else {
            mostraFalha();
            return;
        }
        Mervo::Fecha_Conneccao(teste);
    }

    // 8. The shared connection, or the offer to create a database the server truly lacks.
    Ligacao geral = Ligacao::geral();
    if (existe == false) {
        Ponteiro::normal();
        if (prompter.alertYesNo(QStringLiteral("Criação da Base de Dados"), QStringLiteral("Base de Dados não encontrada!"),
                                QStringLiteral("Deseja criar a Base de Dados?"), 1, QStringLiteral("&Sim"),
                                QStringLiteral("&Não"), 1)
            == 1) {
            Ponteiro::definir(Qt::WaitCursor);
            QString falha;
            bool jaExiste = false;
            const bool criada = ADataBase::CriaBaseDados(e.BaseDadosActual, &falha, &jaExiste);
            Ponteiro::normal();
            if (criada)
                prompter.alertInfo(QString(), QStringLiteral("Base de Dados criada com sucesso."), 0,
                                   QStringLiteral("&Ok"));
            else if (jaExiste)
                // Another workstation made it meanwhile: it is there to log in to.
                prompter.alertInfo(QStringLiteral("Criação da Base de Dados"), TextoCriadaNoutroPosto, 0,
                                   QStringLiteral("&Ok"));
            else
                prompter.alertInfo(QStringLiteral("Criação da Base de Dados"),
                                   QStringLiteral("Não foi possível criar a Base de Dados.\r\r") + falha, 3,
                                   QStringLiteral("&Ok"));
        }
        interrompe(Caixa::Password);
        return;
    }
    {
        QString password = e.PasswordActual;
        if (!Mervo::Abre_Connexao(geral, e.ServidorActual, e.BaseDadosActual, e.UtilizadorActual, password, QString(),
                                  e.TipoAutenticacao, 15, 15, false)) {
            interrompe(Caixa::Password);
            return;
        }
    }

    std::optional<EsperaLimitadaDaEntrada> esperaLimitada(std::in_place, geral.bd());

    // 9. Under Windows authentication the login is the one the server knows.
    Ponteiro::definir(Qt::WaitCursor);
    if (!sql)
        e.UtilizadorActual = ADataBase::LoginActual(geral);
    const QString login = e.UtilizadorActual;
    // The server's administrator counts as "SA" for the whole session.
    e.SuperUtilizador = ADataBase::SuperUtilizador(geral);

    // 10. At work elsewhere? A presence that cannot be read has been reported: stop too.
    const Mervo::EstadoPresenca primeiro = Mervo::Utilizador_EmUso(login);
    if (primeiro != Mervo::EstadoPresenca::Livre) {
        Ponteiro::normal();
        if (primeiro == Mervo::EstadoPresenca::EmUso)
            prompter.alertInfo(Zelvani, TextoEmUso, 2, QStringLiteral("&Ok"));
        interrompe(std::nullopt);
        return;
    }

    // 11. Registration.
    try {
        Mervo::CriaUtilizador();
    } catch (const EsperaExcedida &e) {
        Ponteiro::normal();
        e.avisa();
        fechaLigacaoGeral();
        interrompe(Caixa::Password);
        return;
    }

    // 12. The rights of the program itself. Another session holding the rights table or this
    // login's rows stops the entry within the bound, naming who holds them; nothing is kept.
    if (!PassaPortaAplicacao(login, e.SuperUtilizador)) {
        QVariant valor;
        try {
            LeituraLimitada leitura(geral.bd());
            if (leDireitoPrograma(leitura, login, valor) != acessos_interno::Leitura::Presente) {
                // A login's first entry: every right listed, the program's denied until allowed.
                Ponteiro::definir(Qt::WaitCursor);
                {
                    ModoInventario inventario;
                    Acessos &acessos = Acessos::partilhado();
                    acessos.setUtilizador(login);
                    acessos.CriaTodososAcessos(login, false);
                    deixaCorrerEventos();
                    descarregaMenu();
                    m_vista.setActiva(true);
                }
                Ponteiro::normal();
                valor.clear();
                leDireitoPrograma(leitura, login, valor);
            }
        } catch (const EsperaExcedida &falha) {
            Ponteiro::normal();
            m_vista.setActiva(true);
            falha.avisa();
            fechaLigacaoGeral();
            interrompe(Caixa::Password);
            return;
        }
        if (valor.isNull() || valor.toInt() == 0) {
            {
                ModoInventario inventario;
                descarregaMenu();
                Ponteiro::normal();
                prompter.alertInfo(Zelvani, QStringLiteral("Acesso negado ao programa Zelvani para o Utilizador ") + login,
                                   2, QStringLiteral("&Ok"));
            }
            fechaLigacaoGeral();
            interrompe(Caixa::Password);
            return;
        }
    }

    // 13-14. At work elsewhere meanwhile? Taking the presence is the real test.
    Ponteiro::normal();
    const Mervo::EstadoPresenca segundo = Mervo::Utilizador_EmUso(login);
    if (segundo != Mervo::EstadoPresenca::Livre) {
        if (segundo == Mervo::EstadoPresenca::EmUso)
            prompter.messageBox(TextoEmUsoCaixa, IconeCaixa::Informacao);
        interrompe(std::nullopt);
        return;
    }
    if (!Mervo::Utilizador_Entrada(login)) {
        prompter.messageBox(TextoEmUsoCaixa, IconeCaixa::Informacao);
        interrompe(std::nullopt);
        return;
    }

    // 15. The program's version and structure against the database's.
    const QString versaoPrograma = ADataBase::VersaoPrograma();
    const auto desactualizado = [&] {
        Ponteiro::normal();
        prompter.alertInfo(TituloVersao(versaoPrograma),
                           QStringLiteral("A versão deste aplicativo encontra-se desactualizada!\r\n\r\n"
                                          "Favor de atualizar com a nova versão ou consulte o supervisor."),
                           0, QStringLiteral("&Ok"));
        Mervo::Utilizador_Saida(login);
        fechaLigacaoGeral();
        interrompe(Caixa::Password);
    };
    const ADataBase::CarimboBase carimbo = ADataBase::LeCarimbo(geral);
    if (ComparaVersoes(versaoPrograma, carimbo.versao) < 0) {
        desactualizado();
        return;
    }
    // An older stamp, or this one under another digest (a development build's structure): the
    // pass makes this program's.
    if (!ADataBase::EstruturaEmDia(carimbo)) {
        // Only the server's administrator updates the structure: any other login waits for him.
        if (!ADataBase::PodeAlterarEstrutura(geral)) {
            Ponteiro::normal();
            prompter.alertInfo(QStringLiteral("NOVA VERSÃO DO APLICATIVO"),
                               QStringLiteral("Foi detectada uma nova versão do aplicativo.\r\n"
                                              "Deve actualizar a respectiva base de dados.\r\n\r\n")
                                   + ADataBase::TextoEstruturaSoAdministrador(),
                               2, QStringLiteral("&Ok"));
            Mervo::Utilizador_Saida(login);
            fechaLigacaoGeral();
            interrompe(Caixa::Password);
            return;
        }
        if (prompter.alertYesNo(QStringLiteral("NOVA VERSÃO DO APLICATIVO"),
                                QStringLiteral("Foi detectada uma nova versão do aplicativo.\r\n"
                                               "Deve actualizar a respectiva base de dados."),
                                QStringLiteral("Confirma a actualização da Base de Dados"), 1, QStringLiteral("&Sim"),
                                QStringLiteral("&Não"), 1, 2) // Esc never upgrades
            != 1) {
            if (m_ganchos.terminar)
                m_ganchos.terminar(EstadoSaida::Normal);
            return;
        }
        deixaCorrerEventos();
        m_vista.setActiva(false);
        Ponteiro::definir(Qt::WaitCursor);
        // The structure pass bounds its own waits.
        esperaLimitada.reset();
        const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(geral, true);
        esperaLimitada.emplace(geral.bd());
        Ponteiro::normal();
        m_vista.setActiva(true);
        if (r.estado == ADataBase::EstadoEstrutura::BaseMaisRecente) {
            // Another workstation's newer program upgraded it meanwhile.
            desactualizado();
            return;
        }
        if (r.estado == ADataBase::EstadoEstrutura::Falhou || r.estado == ADataBase::EstadoEstrutura::SemPermissao) {
            prompter.alertInfo(QStringLiteral("NOVA VERSÃO DO APLICATIVO"),
                               QStringLiteral("Não foi possível actualizar a Base de Dados.\r\n\r\n") + textoFalhaEstrutura(r), 3,
                               QStringLiteral("&Ok"));
            Mervo::Utilizador_Saida(login);
            fechaLigacaoGeral();
            interrompe(Caixa::Password);
            return;
        }
        if (!r.aviso.isEmpty())
            prompter.alertInfo(QStringLiteral("NOVA VERSÃO DO APLICATIVO"), r.aviso, 2, QStringLiteral("&Ok"));
    }

    // The shared connection readied for new trips now, while the window waits anyway: else the
    // first one would do it in the savers' turn, where the whole office waits for it. Within a
    // bound: a server slow to do it leaves it to the first save; one that answers nothing is told,
    // and the connection, still waiting for it, goes (the server lets the presence go with it).
    Ponteiro::definir(Qt::WaitCursor);
    if (NumeracaoPreparada::preparaNaEntrada(geral.bd()) == NumeracaoPreparada::Preparacao::SemResposta) {
        Ponteiro::normal();
        prompter.alertInfo(Zelvani, NumeracaoPreparada::TextoSemResposta, 2, QStringLiteral("&Ok"));
        fechaLigacaoGeral();
        interrompe(Caixa::Password);
        return;
    }

    // 16. The main window, and this window goes (its unload keeps the choices).
    Ponteiro::normal();
    if (m_ganchos.mostraMenu)
        m_ganchos.mostraMenu();
    m_vista.descarrega();
}
