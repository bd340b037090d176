/*
 * Gives tests a table of screens and the doubles that watch what is done with them. entradas()
 * describes each screen by form, caption and buttons, and two of them also have a builder; the
 * builders make EcraTeste widgets, which count themselves in the one Estado that tests also use to
 * vary the screens. The two recorders install themselves on construction, log calls as strings in
 * `chamadas` and put the former instance back when destroyed, so nested ones must go in reverse
 * order.
 */
#pragma once
// Three small screens for the rights tests, a host that records what the gate shows, and a
// progress double.

#include "app/acessos_progresso.h"
#include "app/anfitriao_ecras.h"
#include "app/registo_ecras.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace apoio_acessos {

// What the screens saw; reset by each test.
struct Estado {
    // Counts each EcraTeste made, whichever builder made it.
    int construidos = 0;
    int emInventario = 0;     // built while CriandoAcessos was set
    // Raised by carregaTres alone; the first screen has no loading step.
    int carregados = 0;
    // The caption constroiUm gives cmdGravar. The table in entradas() keeps "&Gravar", so another
    // value here makes the built screen differ from its entry.
    QString legendaGravar = QStringLiteral("&Gravar");
    // When false, constroiUm leaves out CMDApagar, which its entry still lists.
    bool comApagar = true;
    // Runs inside the builder once the buttons exist, before the screen is handed over; an empty
    // function is skipped.
    std::function<void()> aoConstruirTres;
    // Runs at the end of carregaTres, when the title has already changed.
    std::function<void()> aoCarregarTres;
};

// A static in an inline function is one object for the whole program, so every source that
// includes this header shares the counters and hooks, and they keep their values until assigned
// again.
inline Estado &estado()
{
    static Estado e;
    return e;
}

class EcraTeste : public QWidget {
public:
    // The form name becomes the object name, by which the recording host finds and logs a screen.
    // CriandoAcessos is read here, so it counts only if set before the builder runs.
    EcraTeste(const QString &form, const QString &caption)
    {
        setObjectName(form);
        setWindowTitle(caption);
        ++estado().construidos;
        if (CriandoAcessos)
            ++estado().emInventario;
    }
    // Buttons start disabled, so that the gate's enabling shows.
    QPushButton *botao(const QString &nome, const QString &texto, QWidget *pai = nullptr)
    {
        // The parent owns the button; without `pai` it is a direct child of the screen.
        auto *b = new QPushButton(texto, pai ? pai : this);
        b->setObjectName(nome);
        b->setEnabled(false);
        return b;
    }
};

inline const QString CaptionUm = QStringLiteral("Ecrã de Teste Um");
inline const QString CaptionDois = QStringLiteral("Ecrã de Teste Dois");
inline const QString CaptionTres = QStringLiteral("Ecrã de Teste Três");
// 71 characters, so a cut at fifty shows.
inline const QString LegendaLonga = QStringLiteral("Uma legenda muito comprida que passa dos cinquenta caracteres da coluna");

// Every kind of control the button rule sorts out.
inline std::unique_ptr<QWidget> constroiUm()
{
    auto w = std::make_unique<EcraTeste>(QStringLiteral("frmTesteUm"), CaptionUm);
    w->botao(QStringLiteral("cmdGravar"), estado().legendaGravar);
    w->botao(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));
    // The spaces around the caption are deliberate input, and the entry in entradas() repeats them
    // exactly.
    w->botao(QStringLiteral("butImprimir"), QStringLiteral("  &Imprimir  "));
    if (estado().comApagar)
        w->botao(QStringLiteral("CMDApagar"), QStringLiteral("Apagar"));
    w->botao(QStringLiteral("cmdSim"), QStringLiteral("Sim"));
    w->botao(QStringLiteral("cmdNao"), QStringLiteral("Não"));
    // Differs from cmdSim above only in case, with the same caption, so it shows whether names are
    // compared with case or without.
    w->botao(QStringLiteral("cmdsim"), QStringLiteral("Sim"));
    w->botao(QStringLiteral("cmdPonto"), QStringLiteral(".Ponto"));
    w->botao(QStringLiteral("cmdLista"), QStringLiteral("Primeiro"));
    // A child of the screen, so the buttons put in it are grandchildren, which only a recursive
    // search finds. Its cmdLista repeats the name of the one before it with another caption.
    auto *grupo = new QGroupBox(w.get());
    w->botao(QStringLiteral("cmdLista"), QStringLiteral("Segundo"), grupo);
    w->botao(QStringLiteral("cmdVoltar"), QStringLiteral("Voltar"), grupo);
    w->botao(QStringLiteral("cmdCancelar"), QStringLiteral("Cancelar"));
    w->botao(QStringLiteral("cmdSair"), QStringLiteral("&Sair"));
    w->botao(QStringLiteral("cmdReticencias"), QStringLiteral("..."));
    w->botao(QStringLiteral("cmdLonga"), LegendaLonga);
    // Built but not listed in entradas(), like the label below: this one has another prefix, and
    // the label has the cmd prefix but is not a button.
    w->botao(QStringLiteral("btnOutro"), QStringLiteral("Outro"));
    auto *rotulo = new QLabel(QStringLiteral("Rótulo"), w.get());
    rotulo->setObjectName(QStringLiteral("cmdRotulo"));
    // A check box is also a QAbstractButton, and this one is listed in the entry. It does not go
    // through botao(), so it is disabled by hand.
    auto *opcao = new QCheckBox(QStringLiteral("Opção"), w.get());
    opcao->setObjectName(QStringLiteral("butOpcao"));
    opcao->setEnabled(false);
    return w;
}

// Retitles itself when it loads its data, as the activity-log viewer does.
inline std::unique_ptr<QWidget> constroiTres()
{
    auto w = std::make_unique<EcraTeste>(QStringLiteral("frmTesteTres"), CaptionTres);
    w->botao(QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar"));
    w->botao(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));
    if (estado().aoConstruirTres)
        estado().aoConstruirTres();
    return w;
}

// Takes a screen already built. Its title no longer equals CaptionTres afterwards, while its
// object name stays the same, so code that looks for the screen after loading has to go by the
// name.
inline void carregaTres(QWidget *w)
{
    ++estado().carregados;
    w->setWindowTitle(CaptionTres + QStringLiteral(" (12 registos)"));
    if (estado().aoCarregarTres)
        estado().aoCarregarTres();
}

inline BotaoEcra b(const char *ctrl, const QString &caption) { return {QString::fromUtf8(ctrl), caption}; }

// Builds a new list on each call, so a test can change its copy without touching another's.
inline QList<EntradaEcra> entradas()
{
    EntradaEcra um;
    um.form = QStringLiteral("frmTesteUm");
    um.caption = CaptionUm;
    // In the order constroiUm creates them, with both cmdLista entries, so that a list taken from
    // the built screen can be compared with this one. With Estado at its defaults the names and
    // captions agree.
    um.botoes = {b("cmdGravar", QStringLiteral("&Gravar")), b("cmdFechar", QStringLiteral("&Fechar")),
                 b("butImprimir", QStringLiteral("  &Imprimir  ")), b("CMDApagar", QStringLiteral("Apagar")),
                 b("cmdSim", QStringLiteral("Sim")), b("cmdNao", QStringLiteral("Não")),
                 b("cmdsim", QStringLiteral("Sim")), b("cmdPonto", QStringLiteral(".Ponto")),
                 b("cmdLista", QStringLiteral("Primeiro")), b("cmdLista", QStringLiteral("Segundo")),
                 b("cmdVoltar", QStringLiteral("Voltar")), b("cmdCancelar", QStringLiteral("Cancelar")),
                 b("cmdSair", QStringLiteral("&Sair")), b("cmdReticencias", QStringLiteral("...")),
                 b("cmdLonga", LegendaLonga), b("butOpcao", QStringLiteral("Opção"))};
    um.constroi = constroiUm;

    EntradaEcra dois;   // not built yet: inventoried from its manifest
    dois.form = QStringLiteral("frmTesteDois");
    dois.caption = CaptionDois;
    dois.botoes = {b("cmdAdicionar", QStringLiteral("&Adicionar")), b("cmdSair", QStringLiteral("Sair"))};

    EntradaEcra tres;
    tres.form = QStringLiteral("frmTesteTres");
    tres.caption = CaptionTres;
    // The only entry here that sets `modal`.
    tres.modal = true;
    tres.botoes = {b("cmdEliminar", QStringLiteral("&Eliminar")), b("cmdFechar", QStringLiteral("&Fechar"))};
    tres.constroi = constroiTres;
    tres.carrega = carregaTres;
    return {um, dois, tres};
}

// Keeps what it is given to show; records every call as "mostra frmX modal", "frente frmX",
// "fecha frmX".
class AnfitriaoGravador final : public AnfitriaoEcras {
public:
    // Keeps the host that was installed before, for the destructor to put back. The destructor's
    // body runs before the members go, so screens still in `abertos` are destroyed with the former
    // host already in place.
    AnfitriaoGravador() { m_antigo = AnfitriaoEcras::instalar(this); }
    ~AnfitriaoGravador() override { AnfitriaoEcras::instalar(m_antigo); }

    QStringList chamadas;
    // Owns the shown screens: a pointer from aberto() holds until fecha() removes that screen or
    // the recorder goes.
    std::vector<std::unique_ptr<QWidget>> abertos;

    QWidget *aberto(const QString &form) override
    {
        // Case is ignored, so "FRMTESTEUM" finds frmTesteUm. With two screens of the same name,
        // the one shown first is returned.
        for (const auto &w : abertos)
            if (w->objectName().compare(form, Qt::CaseInsensitive) == 0)
                return w.get();
        return nullptr;
    }
    void mostra(std::unique_ptr<QWidget> ecra, bool modal) override
    {
        // Logged before the move, which leaves `ecra` null.
        chamadas << QStringLiteral("mostra %1%2").arg(ecra->objectName(), modal ? QStringLiteral(" modal") : QString());
        abertos.push_back(std::move(ecra));
    }
    void frente(QWidget *ecra) override { chamadas << QStringLiteral("frente ") + ecra->objectName(); }
    void fecha(QWidget *ecra) override
    {
        // The name is taken first, because the erase destroys the widget. A live screen that is
        // not in `abertos` is still logged, and nothing is removed.
        chamadas << QStringLiteral("fecha ") + ecra->objectName();
        std::erase_if(abertos, [ecra](const auto &w) { return w.get() == ecra; });
    }

private:
    AnfitriaoEcras *m_antigo = nullptr;
};

class ProgressoGravador final : public ProgressoInventario {
public:
    // Same exchange as in AnfitriaoGravador: the former progress is held and put back at the end.
    ProgressoGravador() { m_antigo = ProgressoInventario::instalar(this); }
    ~ProgressoGravador() override { ProgressoInventario::instalar(m_antigo); }

    QStringList chamadas;
    void inicia(int minimo, int maximo) override { chamadas << QStringLiteral("inicia %1 %2").arg(minimo).arg(maximo); }
    // Logged without a verb, unlike the other calls: step 2 with the caption "Um" gives "2 Um",
    // and inicia(0, 3) gives "inicia 0 3".
    void passo(int valor, const QString &legenda) override { chamadas << QStringLiteral("%1 %2").arg(valor).arg(legenda); }
    void limpaLegenda() override { chamadas << QStringLiteral("limpa"); }
    void termina() override { chamadas << QStringLiteral("termina"); }

private:
    ProgressoInventario *m_antigo = nullptr;
};

} // namespace apoio_acessos
