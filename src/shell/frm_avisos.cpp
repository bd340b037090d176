/*
 * Fills a grid with the notices of the day from a check that runs on a pool thread. `Carrega`
 * starts the timer; the timer's `tick` and the "&Verificar" button both lead to `VerificaAvisos`,
 * which empties the grid and hands the reading to a worker. The watcher `m_resposta` brings the
 * answer back to `termina` on the window's own thread, the only place where the worker's rows
 * enter the grid. `m_verificando` stays true from the start of a check until `termina` ends or the
 * window closes, and a request made in between returns at once.
 */
#include "shell/frm_avisos.h"

#include "app/anfitriao_ecras.h"
#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "shell/avisos_dados.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relogio.h"
#include "util/transaccao_aberta.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>

namespace {

void marca(QWidget *w) { w->setProperty("Tag", QStringLiteral("1")); }

// Looks the main window up by its object name among the registered windows. Null when none
// matches, so the caller must test the result.
QWidget *janelaPrincipal()
{
    for (QWidget *f : RegistoForms::formas())
        if (f && f->objectName() == QLatin1String("WMenu"))
            return f;
    return nullptr;
}

} // namespace

frmAvisos::frmAvisos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAvisos"));
    setWindowTitle(QStringLiteral("Controlo de Avisos"));
    // A twip is 1/1440 of an inch: at 96 dpi, 11205 by 6270 twips come to 747 by 418 pixels.
    setFixedSize(ControloBase::twipsParaPixels(this, 11205, Qt::Horizontal),
                 ControloBase::twipsParaPixels(this, 6270, Qt::Vertical));

    auto *coluna = new QVBoxLayout(this);
    m_lista = new GridView(this);
    m_lista->setObjectName(QStringLiteral("lvwAvisos"));
    marca(m_lista);
    MervoListas::Cria_lvwLISTA(m_lista, QStringLiteral("Opção,3000/Processo,7600/"));
    // The sort gets the clicked index plus one: a click reported as 0 goes in as 1.
    connect(m_lista, &GridView::cabecalhoClicado, this,
            [this](int c) { MervoListas::partilhado().OrdenaLista(m_lista, c + 1); });
    coluna->addWidget(m_lista, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    m_verificar = new QPushButton(QStringLiteral("&Verificar"), this);
    m_verificar->setObjectName(QStringLiteral("cmdRefresh"));
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName(QStringLiteral("cmdFechar"));
    for (QPushButton *b : {m_verificar, m_fechar}) {
        b->setAutoDefault(false);
        b->setMinimumSize(ControloBase::twipsParaPixels(this, 1665, Qt::Horizontal),
                          ControloBase::twipsParaPixels(this, 615, Qt::Vertical));
        marca(b);
        botoes->addWidget(b);
    }
    coluna->addLayout(botoes);

    connect(m_verificar, &QPushButton::clicked, this, &frmAvisos::VerificaAvisos);
    connect(m_fechar, &QPushButton::clicked, this, [this] { RegistoForms::descarregar(this); });
    m_timer.setInterval(IntervaloTimer);
    connect(&m_timer, &QTimer::timeout, this, &frmAvisos::tick);
    // A finished future may hold no result, as the empty one set by `closeEvent` does, and
    // `takeResult` needs one; hence the count is tested first.
    connect(&m_resposta, &QFutureWatcherBase::finished, this, [this] {
        QFuture<Resposta> futuro = m_resposta.future();
        if (futuro.resultCount() > 0)
            termina(futuro.takeResult());
    });
}

void frmAvisos::Carrega()
{
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    Prepara_Form(this);
    m_contador.zera();
    m_timer.start();
}

void frmAvisos::LancaLista(const QString &descricao, const QString &aviso)
{
    // The cells follow the order of the columns made in the constructor: "Opção", then "Processo".
    LinhaGrelha linha;
    linha.celulas = {descricao, aviso};
    m_lista->modelo()->acrescentaLinha(std::move(linha));
}

void frmAvisos::VerificaAvisos()
{
    // A check whose answer has not come yet must not start another.
    if (m_verificando)
        return;
    m_verificando = true;
    // The date is turned into text here, on the window's thread, so the worker needs neither the
    // clock nor the formatter.
    const QString hoje = EDiv::partilhado().PData(QVariant(Relogio::actual().hoje()), false, false);
    m_lista->modelo()->limpaLinhas();

    // The worker gets copies only: the window may be gone when it ends, and then its answer is
    // dropped with the promise.
    auto promessa = std::make_shared<QPromise<Resposta>>();
    // The watcher gets the future before the worker is queued, and its `finished` slot was
    // connected in the constructor, so even an immediate answer is heard. The shared pointer keeps
    // the promise alive after this function returns.
    promessa->start();
    m_resposta.setFuture(promessa->future());
    QThreadPool::globalInstance()->start([promessa, login = EstadoLogin::actual(), hoje] {
        // Whatever the check throws comes back as its failure: the window always hears.
        Resposta r;
        try {
            Avisos::Verificacao v = Avisos::verificaPrivada(login, hoje);
            // The rows start empty here and are moved in below, since the grid wants `LinhaGrelha`
            // and the check returns `LinhaAviso`.
            r = Resposta{v.ligou, v.erro, {}, v.erroLeitura};
            r.linhas.reserve(std::size_t(v.linhas.size()));
            for (LinhaAviso &l : v.linhas) {
                LinhaGrelha linha;
                linha.celulas = {std::move(l.descricao), std::move(l.aviso)};
                r.linhas.push_back(std::move(linha));
            }
        } catch (const std::exception &e) {
            // `ligou` is true so that `termina` reports a failed read and not a failed connection;
            // the `UnknownError` type is what makes the error valid there.
            r = Resposta{true, {}, {}, QSqlError(QString(), QString::fromLocal8Bit(e.what()), QSqlError::UnknownError)};
        }
        promessa->addResult(std::move(r));
        promessa->finish();
    });
}

void frmAvisos::termina(Resposta resposta)
{
    if (!resposta.ligou) {
        Mervo::MensagemFalhaLocal(resposta.erro);
    } else if (resposta.erroLeitura.isValid()) {
        // A list short of a group must not pass for "nothing due".
        const ErrorInfo erro = ErroBaseDados(resposta.erroLeitura);
        if (erro.number == ErroNumero::BloqueioIndisponivel)
            // Who holds the table, in the check's own sentence.
            Prompter::actual().alertInfo(EsperaExcedida::Titulo, erro.description, 2, QStringLiteral("&Ok"));
        else
            PesquisaTabelas::partilhado().Erros(erro.number, erro.description, windowTitle(),
                                                QStringLiteral("VerificaAvisos"));
    }
    // One insertion for the whole list: row by row would lay the view out once per row.
    m_lista->modelo()->acrescentaLinhas(std::move(resposta.linhas));

    if (m_lista->linhas() > 0) {
        // Clears only the minimised bit and adds the active one, so a window that was maximised
        // before comes back maximised.
        if (QWidget *menu = janelaPrincipal(); menu && menu->isMinimized())
            menu->setWindowState((menu->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        AnfitriaoEcras::actual().frente(this);
    }
    // The count restarts when a check ends, so one asked for by the button also puts off the next
    // timed one.
    m_contador.zera();
    // Cleared before the signal, so a slot connected to it may start a new check.
    m_verificando = false;
    Q_EMIT verificacaoTerminada();
}

void frmAvisos::tick()
{
    if (m_contador.tick(TransaccaoAberta, m_verificando))
        VerificaAvisos();
}

void frmAvisos::closeEvent(QCloseEvent *event)
{
    m_timer.stop();
    // A check still running is forgotten: a window opened again starts with an empty list.
    m_resposta.setFuture(QFuture<Resposta>());
    // `termina` will not run for the dropped answer, so the flag is cleared here; left true, it
    // would make `VerificaAvisos` return at once if the window were loaded again.
    m_verificando = false;
    QWidget::closeEvent(event);
}
