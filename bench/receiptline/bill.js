// The 30-item bill of bench_receipt_templates through the receiptline
// package: the document filled from the same receipt data, then turned into
// ESC/POS bytes for 48 characters a line. The logo is left out (the package
// would decode its PNG on every bill); the QR code is the package's own.
// Prints the median time per bill of five runs and the byte count.
'use strict';
const receiptline = require('receiptline');

function items() {
    const out = [];
    for (let i = 0; i < 30; ++i) {
        out.push(i % 2 === 0
            ? { item_name: `Paneer Tikka ${i + 1}`, quantity: '2', total_currency_price: '520.00',
                variations: [{ name: 'Full Plate' }],
                extras: [{ name: 'Extra Cheese', price: '40.00' }] }
            : { item_name: `Butter Naan ${i + 1}`, quantity: '3', total_currency_price: '120.00',
                instruction: 'Well done' });
    }
    return out;
}

const data = {
    tenant_name: 'Spice Route Kitchen', branch_address: '12 Market Street, Pune 411001',
    branch_phone: '020 5550 1042', food_license: '11521998000123',
    tax_registration: '27ABCDE1234F1Z5', order_number: 'ORD-1042', token_number: '17',
    order_type: 'Dine In', order_time: '05-03-2026 14:07', collection_code: 'C1042',
    cashier_name: 'Asha', customer_name: 'Ravi Kumar', customer_phone: '9876543210',
    items: items(), subtotal: '640.00',
    tax_breakdown: [{ tax_name: 'CGST', tax_rate: 2.5, tax_amount: '16.00' },
        { tax_name: 'SGST', tax_rate: 2.5, tax_amount: '16.00' }],
    total: '672.00',
    payment_breakdown_lines: [{ title: 'Cash', amount: '400.00' },
        { title: 'Card', amount: '272.00' }],
    payment_status: 'Paid', payment_method: 'Cash',
};

// receiptline's own markup characters in a text.
const esc = (text) => String(text).replace(/[\\|{}~_"`^]/g, (c) => '\\' + c);

function billDocument(d) {
    const lines = [
        `^^^${esc(d.tenant_name)}`,
        esc(d.branch_address),
        `Phone: ${esc(d.branch_phone)}`,
        `FSSAI: ${esc(d.food_license)}`,
        `GSTIN: ${esc(d.tax_registration)}`,
        '-',
        `{align:left}`,
        `"Order #: ${esc(d.order_number)}`,
        `{align:center}`,
        'Collection Code',
        `"${esc(d.collection_code)}`,
        `{code:${esc(d.collection_code)}; option:qrcode,8,l}`,
        `{width:*,auto; border:none}`,
        `Token: ${esc(d.token_number)} | ${esc(d.order_type)}`,
        `{width:*}`,
        `Date: ${esc(d.order_time)} |`,
        `Cashier: ${esc(d.cashier_name)} |`,
        `Customer Name: ${esc(d.customer_name)} |`,
        `Customer Phone: ${esc(d.customer_phone)} |`,
        '-',
        `{width:6,*,10; border:none}`,
        `"Qty | "Item | "Amount`,
        '-',
    ];
    for (const item of d.items) {
        lines.push(`${esc(item.quantity)} | ${esc(item.item_name)} | ${esc(item.total_currency_price)}`);
        for (const v of item.variations || [])
            lines.push(`| \\ \\ \\ \\ - ${esc(v.name)} |`);
        for (const e of item.extras || [])
            lines.push(`| \\ \\ + ${esc(e.name)} | ${esc(e.price)}`);
        if (item.instruction)
            lines.push(`| \\ \\ \\ \\ ** ${esc(item.instruction)} |`);
    }
    lines.push('-', `{width:*,10}`, `Subtotal | ${esc(d.subtotal)}`);
    for (const tax of d.tax_breakdown)
        lines.push(`${esc(tax.tax_name)} ${tax.tax_rate}% | ${esc(tax.tax_amount)}`);
    lines.push('-', `"Total | "${esc(d.total)}`);
    for (const p of d.payment_breakdown_lines)
        lines.push(`${esc(p.title)} | ${esc(p.amount)}`);
    lines.push(`{width:*}`, `${esc(d.payment_status)}: ${esc(d.payment_method)} |`,
        `{align:center}`, 'Thank You, Visit Again!', '=');
    return lines.join('\n');
}

const printer = { cpl: 48, encoding: 'cp437', command: 'escpos', cutting: true };
const bill = () => receiptline.transform(billDocument(data), printer);

if (process.env.BENCH_BILL_OUT)
    require('fs').writeFileSync(process.env.BENCH_BILL_OUT, Buffer.from(bill(), 'binary'));

for (let i = 0; i < 500; ++i)
    bill();
const perBill = [];
let bytes = 0;
for (let run = 0; run < 5; ++run) {
    const count = 2000;
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i)
        bytes = bill().length;
    perBill.push(Number(process.hrtime.bigint() - start) / 1000 / count);
}
perBill.sort((a, b) => a - b);
console.log(`receiptline ${require('receiptline/package.json').version}, 30-item bill with a QR code:`
    + ` ${perBill[2].toFixed(1)} us per bill (median of 5, ${perBill[0].toFixed(1)}-`
    + `${perBill[4].toFixed(1)}), ${bytes} bytes`);
