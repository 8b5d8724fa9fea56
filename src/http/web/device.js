// A device's page: its upload log a page at a time, its last day's sales
// totals per PLU and a chart of the last 30 days of sales totals.
import { $, el, format, isoDay, shortTime } from './dom.js';
import { barChart } from './chart.js';

const LOG_PAGE = 20;

// The day of a sale time "dd.MM.yyyy hh:mm:ss" as YYYY-MM-DD.
function saleDay(text) {
  const match = /^(\d\d)\.(\d\d)\.(\d{4})/.exec(String(text || ''));
  return match ? `${match[3]}-${match[2]}-${match[1]}` : String(text || '').slice(0, 10);
}

export class DeviceView {
  constructor(api, t) {
    this.api = api;
    this.t = t;
    this.device = null;
    this.offset = 0;
    this.total = 0;
    this.status = {};
    this.types = {};
    $('log-prev').addEventListener('click', () => this.loadLog(this.offset - LOG_PAGE));
    $('log-next').addEventListener('click', () => this.loadLog(this.offset + LOG_PAGE));
  }

  async show(number, device) {
    this.device = number;
    $('device-heading').textContent = device ? `${device.name} (${number})` : format(this.t('device'), number);
    $('device-summary').textContent = device
      ? `${device.address} · ${this.types[String(device.type)] || device.type}` : '';
    await Promise.all([this.loadLog(0), this.loadSales()]);
    $('device-heading').focus();
  }

  async loadLog(offset) {
    this.offset = Math.max(0, offset);
    const answer = await this.api.request('GET', `/api/v1/devices/${this.device}/log?offset=${this.offset}&limit=${LOG_PAGE}`);
    if (answer.status !== 200) return;
    this.total = answer.data.total;
    $('log-rows').replaceChildren(...answer.data.items.map((item) => el('tr', {},
      el('td', { text: shortTime(item.time) }),
      el('td', { text: item.object_name }),
      el('td', { class: item.status === 0 ? 'result done' : 'result failed',
        text: this.status[String(item.status)] || item.text }))));
    const pages = Math.max(1, Math.ceil(this.total / LOG_PAGE));
    $('log-info').textContent = format(this.t('page_of'), Math.floor(this.offset / LOG_PAGE) + 1, pages);
    $('log-prev').disabled = this.offset === 0;
    $('log-next').disabled = this.offset + LOG_PAGE >= this.total;
  }

  async loadSales() {
    const today = new Date();
    const first = new Date(today);
    first.setDate(today.getDate() - 29);
    const answer = await this.api.request('GET',
      `/api/v1/sales?from=${isoDay(first)}&to=${isoDay(today)}&device=${this.device}&grouping=none`);
    const rows = answer.status === 200 ? answer.data.rows : [];
    const totals = new Map();
    for (let day = new Date(first); day <= today; day.setDate(day.getDate() + 1))
      totals.set(isoDay(day), 0);
    let lastDay = null;
    for (const row of rows) {
      const day = saleDay(row.time);
      if (!totals.has(day)) continue;
      totals.set(day, totals.get(day) + Number(row.amount || 0));
      if (!lastDay || day > lastDay) lastDay = day;
    }
    const days = [...totals.entries()].map(([day, total]) => ({ day, total }));
    const chart = $('chart');
    chart.replaceChildren(barChart(days, this.t('sales_chart')));
    if (rows.length === 0) chart.append(el('p', { class: 'muted', text: this.t('no_sales') }));
    const byPlu = new Map();
    for (const row of rows) {
      if (saleDay(row.time) !== lastDay) continue;
      const sum = byPlu.get(row.plu) || { plu: row.plu, name: row.plu_name, quantity: 0, weight: 0, amount: 0 };
      sum.quantity += Number(row.quantity || 0);
      sum.weight += Number(row.weight || 0);
      sum.amount += Number(row.amount || 0);
      byPlu.set(row.plu, sum);
    }
    $('totals-day').textContent = lastDay ? `${this.t('day')}: ${lastDay}` : this.t('no_sales');
    $('totals-rows').replaceChildren(...[...byPlu.values()].sort((a, b) => a.plu - b.plu).map((sum) =>
      el('tr', {},
        el('td', { text: sum.plu }),
        el('td', { text: sum.name }),
        el('td', { class: 'num', text: sum.quantity }),
        el('td', { class: 'num', text: sum.weight.toFixed(3) }),
        el('td', { class: 'num', text: sum.amount.toFixed(2) }))));
  }
}
