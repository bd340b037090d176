#pragma once
// The report screens' factories and load steps, handed to the screen registry.

class RegistoEcras;

void RegistaEcrasReports(RegistoEcras &registo);
