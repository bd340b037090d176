#pragma once
// What the window and form helpers write and read on the amount, integer and option-list
// input controls. The controls implement these next to QWidget; each ignores its own
// internal errors. The helpers find them with dynamic_cast on the widget.

#include <QString>
#include <QVariant>

class IValor {
public:
    virtual ~IValor() = default;
    // Decimals shown; non-numeric counts as 0; the text is reformatted as on focus loss.
    virtual void setDecimais(const QVariant &decimais) = 0;
    // Maximum number of characters of the text box.
    virtual void setComprimento(int comprimento) = 0;
};

class IInteiro {
public:
    virtual ~IInteiro() = default;
    // The text is raised to the new minimum when below it, then the up-down bound is set.
    virtual void setMinimo(int minimo) = 0;
    // The text is lowered to the new maximum when above it, then the up-down bound is set.
    virtual void setMaximo(int maximo) = 0;
    // Non-numeric becomes 0, then clamped to the bounds and given to the up-down button.
    virtual void setValor(const QVariant &valor) = 0;
};

class ISelOpta {
public:
    virtual ~ISelOpta() = default;
    // The option list as last given (a `ListaOpcoes` text).
    virtual QString lista() const = 0;
    // Loads the choices; "" empties the list and the shown text; clears a chosen key.
    virtual void setLista(const QString &lista) = 0;
    // Key of the current choice, "" when nothing is chosen.
    virtual QString chave() const = 0;
    virtual void refresh() = 0;
};
