#pragma once
// What the chart-type stepper needs of a chart: its type, 0 to 15. A chart refuses a type
// it cannot draw by keeping its previous one. No screen of the program holds a chart.

class IGrafico {
public:
    virtual ~IGrafico() = default;
    virtual int tipo() const = 0;
    virtual void setTipo(int tipo) = 0;
};
