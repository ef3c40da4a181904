#pragma once

#include <QString>

// Kit items: the cost roll-up of a kit from its components' current costs at the branch, the
// kit's VAT class, and for a kit with a rate of its own the exclusive amount and margins of its
// selling prices. Every read is keyed by the share company and the stock share branch.
namespace SysKitCost {

// Working values of the last calculation.
struct TKitCostWork {
    QString StockCode;
    qint64 RecID = 0;
    double OldLastExcl = 0;
    QString KitFunction;
    double KitCostFactor = 0;
    double StdVATRate = 0;
    double ExtrasExcl = 0, ExtrasIncl = 0;
    double ProdQty = 0;
    double LastExcl = 0, LastIncl = 0, AvgExcl = 0, AvgIncl = 0, BuyExcl = 0, BuyIncl = 0;
    double CustomVATRate = 0;
    QString VATCode;
    QString ErrorCode = QStringLiteral("0");
    QString ErrorMessage;
};
extern TKitCostWork kitc_Work;

// Recalculates the kit; Write "Y" also writes the kit's costs, VAT, audit row and (class "C")
// its prices as one batch. False with the reason in kitc_Work.ErrorMessage, also logged; a read
// that fails (a component, the price rows) fails the calculation and nothing is written.
bool kitc_CalcKitCost(const QString& StockCode, const QString& Write);

bool kitc_ReadKitItem();
bool kitc_ReadKitComponents();
void kitc_CalcKitExtras();
bool kitc_SumComponents();
bool kitc_ReadComponentCost(const QString& StockCode, const QString& LinkCode);
bool kitc_WriteKitCost();
bool kitc_UpdateKitPrices(double VATRate);

}  // namespace SysKitCost
