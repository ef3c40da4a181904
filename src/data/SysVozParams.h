#pragma once

#include <QString>

// Module parameters, tax rates and the rounding of prices and amounts.
namespace SysVoz {

// ParamValue of the SYSParameter row of exactly this company, branch, module code and number
// (an empty branch or module code is a key value of its own); empty when there is no such row.
// A read error is logged and thrown as db::EDatabaseError ("SQL Error on Table: SYSParameter"),
// so that an unreadable table is never taken for a parameter that is not set.
QString GetModuleParameter(const QString& co, const QString& branch, const QString& modCode,
                           const QString& paramNo);

// While a tick dispatches its rows the module parameters do not change, so each is read once
// per tick. Outside a scope every call reads the table.
class ParameterTickScope {
  public:
    ParameterTickScope();
    ~ParameterTickScope();
    ParameterTickScope(const ParameterTickScope&) = delete;
    ParameterTickScope& operator=(const ParameterTickScope&) = delete;
};

// TAXRATE (percent) of the SYSTAX row of the code; 0 when the code does not exist. A read error
// is logged and thrown as db::EDatabaseError ("SQL Error on Table: SYSTAX").
double sg_GetTaxRate(const QString& taxCode);

// The price after the price-ending rule "1" to "9" (see the table in the source); any other
// rule text, and a price of 0 or below, leave the price unchanged.
double sg_RoundPrice(const QString& rule, double price);

// The value rounded to |decimals| decimal places (2 and -2 both mean cents), an exact half
// going to the even digit. Works on the exact value the double holds, so 2.675 (stored as
// 2.67499999...) gives 2.67. Throws std::out_of_range for more than 20 decimals.
double sg_RoundTo(int decimals, double value);

}  // namespace SysVoz
