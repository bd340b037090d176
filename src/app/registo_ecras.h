#pragma once
// The program's working screens, in the order the rights inventory visits them: form name,
// fixed caption, whether the menu shows it modal, the buttons that can carry a right (its
// manifest) and, once the screen exists, how to build it and load its data.
//
// The captions enter every stored rights key, so they never change here, whatever caption a
// screen shows at run time. A screen that is not built yet is inventoried from its manifest,
// so the rows stored today keep their keys when the screen arrives.
//
// Contract for every factory: building a screen reads no data and has no side effect; its
// objectName is the form name and its window title the fixed caption. Reading data is the
// separate load step, which the access gate runs before showing a screen (never the
// inventory).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>

class QWidget;

// Set while screens are built only so that their buttons can be listed for the access rights:
// a screen's load step then returns at once.
inline bool CriandoAcessos = false;

// Sets CriandoAcessos for a scope and puts back what was there.
class ModoInventario {
public:
    ModoInventario() : m_antes(CriandoAcessos) { CriandoAcessos = true; }
    ~ModoInventario() { CriandoAcessos = m_antes; }
    ModoInventario(const ModoInventario &) = delete;
    ModoInventario &operator=(const ModoInventario &) = delete;

private:
    bool m_antes;
};

// A control that is a button by the rights rule: its name and caption as the screen has them.
struct BotaoEcra {
    QString ctrl;
    QString caption;

    friend bool operator==(const BotaoEcra &, const BotaoEcra &) = default;
};

struct EntradaEcra {
    using Fabrica = std::function<std::unique_ptr<QWidget>()>;
    using Carga = std::function<void(QWidget *)>;

    QString form;              // `frmTabPassageiros`
    QString caption;           // fixed caption: part of the stored keys
    bool modal = false;        // the menu shows it modal
    QList<BotaoEcra> botoes;   // every button by the rule, skipped ones included, in control order
    Fabrica constroi;          // empty until the screen is built
    Carga carrega;             // the data load; may be empty

    bool temFabrica() const { return static_cast<bool>(constroi); }
};

class RegistoEcras {
public:
    explicit RegistoEcras(QList<EntradaEcra> entradas = {});

    // In inventory order.
    const QList<EntradaEcra> &entradas() const { return m_entradas; }
    // The entry of that form name (any case), or nullptr.
    const EntradaEcra *entrada(QStringView form) const;

    // Gives a registered screen its factory and load step (replacing earlier ones). False for
    // a form name the registry does not know.
    bool registarFabrica(QStringView form, EntradaEcra::Fabrica constroi, EntradaEcra::Carga carrega = {});

    // What breaks the registry's contract, one line each (none when it holds): a repeated form
    // name or caption, a key beyond 120 characters, and for every screen with a factory (built
    // here in inventory mode) an objectName or window title other than its entry's, or buttons
    // by the rule other than its manifest (names and captions, in any order).
    QStringList problemas() const;

    // The program's 36 screens.
    static RegistoEcras &programa();

private:
    QList<EntradaEcra> m_entradas;
};

// The 36 entries with their captions and manifests, without factories.
QList<EntradaEcra> ecrasDoPrograma();
