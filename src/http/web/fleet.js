// The device table: every device, grouped by the engine that serves it, with
// filters, sorting, search and paging (a page of rows in the DOM at a time, so
// that a thousand devices stay quick); live states and per-device progress
// from the event stream; the job actions for users who have the right.
import { $, el, format, shortTime } from './dom.js';

const PAGE_SIZE = 50;
const STATES = ['answering', 'not answering', 'busy', 'unknown'];

export class FleetView {
  constructor(api, t, confirm, openDevice) {
    this.api = api;
    this.t = t;              // t(key) -> text
    this.confirm = confirm;  // confirm(text) -> Promise<boolean>
    this.openDevice = openDevice;
    this.devices = [];
    this.byNumber = new Map();
    this.progress = new Map(); // device -> percent in the last job
    this.jobResults = new Set(); // devices with a result in the last job
    this.selected = new Set();
    this.sort = { key: 'number', descending: false };
    this.page = 0;
    this.runningJob = null;
    this.mayRun = false;
    this.status = {};
    this.types = {};
    this.bind();
  }

  bind() {
    $('search').addEventListener('input', () => { this.page = 0; this.render(); });
    for (const id of ['filter-type', 'filter-state', 'filter-failed'])
      $(id).addEventListener('change', () => { this.page = 0; this.render(); });
    $('filters').addEventListener('submit', (event) => event.preventDefault());
    for (const header of document.querySelectorAll('#devices th[data-sort] button')) {
      header.addEventListener('click', () => {
        const key = header.parentElement.dataset.sort;
        this.sort = { key, descending: this.sort.key === key ? !this.sort.descending : false };
        this.render();
      });
    }
    $('page-prev').addEventListener('click', () => { this.page -= 1; this.render(); });
    $('page-next').addEventListener('click', () => { this.page += 1; this.render(); });
    $('select-all').addEventListener('change', (event) => {
      for (const device of this.pageRows) {
        if (!device.served) continue;
        if (event.target.checked) this.selected.add(device.number);
        else this.selected.delete(device.number);
      }
      this.render();
    });
    $('act-upload').addEventListener('click', () => this.startJob('upload', [...this.selected], 'confirm_upload'));
    $('act-full').addEventListener('click', () => this.startJob('upload-full', [...this.selected], 'confirm_full'));
    $('act-retry').addEventListener('click', () => {
      const failed = this.devices.filter((d) => d.served && this.failed(d)).map((d) => d.number);
      this.startJob('upload', failed, 'confirm_retry');
    });
    $('act-stop').addEventListener('click', () => this.stopJob());
  }

  setRights(mayRun) {
    this.mayRun = mayRun;
    $('actions').hidden = !mayRun;
    $('no-right').hidden = mayRun;
    $('select-all').closest('th').hidden = !mayRun;
  }

  async load() {
    const answer = await this.api.request('GET', '/api/v1/devices');
    if (answer.status !== 200) throw new Error(answer.data.error || String(answer.status));
    this.devices = answer.data.devices;
    this.byNumber = new Map(this.devices.map((d) => [d.number, d]));
    const jobs = await this.api.request('GET', '/api/v1/jobs');
    const running = (jobs.data.jobs || []).find((j) => j.state === 'queued' || j.state === 'running');
    this.runningJob = running ? running.id : null;
    this.fillFilterChoices();
    this.render();
    // The browser's timing of the first filled table (measured in bench/).
    if (performance.getEntriesByName('zendra-table-filled').length === 0)
      performance.mark('zendra-table-filled');
  }

  // The log-in form is back: the last session's devices leave the page.
  forget() {
    this.devices = [];
    this.byNumber = new Map();
    this.selected.clear();
    this.progress.clear();
    this.jobResults.clear();
    this.runningJob = null;
    $('device-rows').replaceChildren();
  }

  failed(device) {
    return device.last_result !== null && device.last_result.status !== 0;
  }

  fillFilterChoices() {
    const typeSelect = $('filter-type');
    const typeValue = typeSelect.value;
    const types = [...new Set(this.devices.map((d) => d.type))].sort((a, b) => a - b);
    typeSelect.replaceChildren(el('option', { value: '', text: this.t('all') }),
      ...types.map((type) => el('option', { value: String(type), text: this.typeText(type) })));
    typeSelect.value = typeValue;
    const stateSelect = $('filter-state');
    const stateValue = stateSelect.value;
    stateSelect.replaceChildren(el('option', { value: '', text: this.t('all') }),
      ...STATES.map((state) => el('option', { value: state, text: this.stateText(state) })));
    stateSelect.value = stateValue;
  }

  typeText(type) {
    return this.types[String(type)] || String(type);
  }

  stateText(state) {
    return this.t({ answering: 'answering', 'not answering': 'not_answering', busy: 'busy' }[state] || 'unknown');
  }

  resultText(device) {
    if (!device.last_result) return this.t('never');
    return this.status[String(device.last_result.status)] || device.last_result.text;
  }

  filtered() {
    const search = $('search').value.trim().toLowerCase();
    const type = $('filter-type').value;
    const state = $('filter-state').value;
    const failedOnly = $('filter-failed').checked;
    const rows = this.devices.filter((d) =>
      (!search || d.name.toLowerCase().includes(search) || d.address.includes(search)) &&
      (type === '' || String(d.type) === type) &&
      (state === '' || d.state === state) &&
      (!failedOnly || this.failed(d)));
    const value = {
      number: (d) => d.number, type: (d) => d.type, name: (d) => d.name.toLowerCase(),
      address: (d) => d.address.split('.').map((p) => p.padStart(3, '0')).join('.'),
      state: (d) => d.state, result: (d) => (d.last_result ? d.last_result.status : -1),
      time: (d) => (d.last_result ? d.last_result.time : ''),
    }[this.sort.key];
    const direction = this.sort.descending ? -1 : 1;
    rows.sort((a, b) => {
      // Devices of this engine first, then the others; sorted within each.
      if (a.served !== b.served) return a.served ? -1 : 1;
      const x = value(a), y = value(b);
      return (x < y ? -1 : x > y ? 1 : a.number - b.number) * direction;
    });
    return rows;
  }

  render() {
    const rows = this.filtered();
    const pages = Math.max(1, Math.ceil(rows.length / PAGE_SIZE));
    this.page = Math.min(Math.max(0, this.page), pages - 1);
    this.pageRows = rows.slice(this.page * PAGE_SIZE, (this.page + 1) * PAGE_SIZE);
    const body = [];
    let group = null;
    for (const device of this.pageRows) {
      if (device.served !== group) {
        group = device.served;
        body.push(el('tr', { class: 'group' },
          el('th', { colspan: 10, scope: 'colgroup', text: this.t(group ? 'this_engine' : 'other_engines') })));
      }
      body.push(this.row(device));
    }
    if (rows.length === 0)
      body.push(el('tr', {}, el('td', { colspan: 10, class: 'muted', text: this.t('no_devices') })));
    $('device-rows').replaceChildren(...body);
    $('count').textContent = format(this.t('devices_count'), rows.length);
    $('page-info').textContent = format(this.t('page_of'), this.page + 1, pages);
    $('page-prev').disabled = this.page === 0;
    $('page-next').disabled = this.page >= pages - 1;
    for (const header of document.querySelectorAll('#devices th[data-sort]')) {
      if (header.dataset.sort === this.sort.key)
        header.setAttribute('aria-sort', this.sort.descending ? 'descending' : 'ascending');
      else header.removeAttribute('aria-sort');
    }
    const selectable = this.pageRows.filter((d) => d.served);
    $('select-all').checked = selectable.length > 0 && selectable.every((d) => this.selected.has(d.number));
    $('select-all').setAttribute('aria-label', this.t('select_all'));
    this.renderActions();
  }

  renderActions() {
    $('selection').textContent = format(this.t('selected'), this.selected.size);
    const running = this.runningJob !== null;
    $('act-upload').disabled = running || this.selected.size === 0;
    $('act-full').disabled = running || this.selected.size === 0;
    $('act-retry').disabled = running || !this.devices.some((d) => d.served && this.failed(d));
    $('act-stop').hidden = !running;
  }

  row(device) {
    const result = device.last_result;
    const percent = this.progress.get(device.number);
    const resultCell = el('td', { class: 'result ' + (result ? (result.status === 0 ? 'done' : 'failed') : '') });
    if (percent !== undefined) {
      resultCell.append(el('progress', {
        max: 100, value: percent, 'aria-label': `${this.t('progress')} ${device.name}`,
        'data-device': device.number,
      }), ` ${Math.round(percent)}%`);
      if (this.jobResults.has(device.number))
        resultCell.append(el('br'), this.resultText(device));
    } else {
      resultCell.textContent = this.resultText(device);
    }
    const stateClass = device.state.replace(' ', '-');
    const check = this.mayRun ? el('input', {
      type: 'checkbox', checked: this.selected.has(device.number), disabled: !device.served,
      'aria-label': format(this.t('select_device'), device.name),
      onchange: (event) => {
        if (event.target.checked) this.selected.add(device.number);
        else this.selected.delete(device.number);
        this.renderActions();
      },
    }) : null;
    const link = el('a', {
      href: `#device/${device.number}`, text: device.name,
      'aria-label': format(this.t('open_device'), device.name),
    });
    return el('tr', { 'data-device': device.number },
      el('td', { hidden: !this.mayRun }, check),
      el('td', { class: 'num wide', text: device.number }),
      el('td', { class: 'wide', text: this.typeText(device.type) }),
      el('td', {}, link),
      el('td', { class: 'wide', text: device.address }),
      el('td', {}, el('span', { class: `state ${stateClass}`, text: this.stateText(device.state) })),
      resultCell,
      el('td', { class: 'wide', text: result ? shortTime(result.time) : '' }),
      el('td', { class: 'wide num', text: device.records ? device.records.sent : '' }),
      el('td', { class: 'wide num', text: device.records ? device.records.skipped : '' }));
  }

  async startJob(kind, devices, question) {
    if (devices.length === 0) return;
    if (!(await this.confirm(format(this.t(question), devices.length)))) return;
    const answer = await this.api.request('POST', '/api/v1/jobs', { kind, devices });
    if (answer.status === 202) {
      this.runningJob = answer.data.id;
      this.say('started', [answer.data.id]);
    } else if (answer.status === 409) {
      this.say('engine_busy', [], true);
    } else {
      this.say('error', [answer.data.error || answer.status], true);
    }
    this.renderActions();
  }

  async stopJob() {
    if (this.runningJob === null) return;
    if (!(await this.confirm(this.t('confirm_stop')))) return;
    const answer = await this.api.request('POST', `/api/v1/jobs/${this.runningJob}/stop`);
    if (answer.status === 202) this.say('stopping');
    else this.say('error', [answer.data.error || answer.status], true);
  }

  // Shows an outcome; kept as text key and values so that a change of language
  // shows it again in the new one.
  say(key, values = [], bad = false) {
    this.said = { key, values, bad };
    const outcome = $('outcome');
    outcome.textContent = format(this.t(key), ...values);
    outcome.className = 'outcome' + (bad ? ' error' : '');
  }

  sayAgain() {
    if (this.said) this.say(this.said.key, this.said.values, this.said.bad);
  }

  event(name, data) {
    if (name === 'hello') {
      for (const [number, state] of Object.entries(data.states || {})) {
        const device = this.byNumber.get(Number(number));
        if (device && !(device.state === 'busy' && state !== 'busy')) device.state = state;
      }
      this.render();
    } else if (name === 'device') {
      const device = this.byNumber.get(data.device);
      if (device) { device.state = data.state; this.renderRow(device); }
    } else if (name === 'job-start') {
      this.runningJob = data.job ?? this.runningJob ?? 0;
      this.progress.clear();
      this.jobResults.clear();
      this.renderActions();
    } else if (name === 'progress') {
      this.progress.set(data.device, data.percent);
      const device = this.byNumber.get(data.device);
      if (device) { device.records = { sent: data.sent, skipped: data.skipped }; this.renderRow(device); }
    } else if (name === 'result') {
      const device = this.byNumber.get(data.device);
      if (!device) return;
      this.progress.set(data.device, data.percent);
      this.jobResults.add(data.device);
      device.last_result = { status: data.status, text: data.text, time: data.time };
      device.records = { sent: data.sent, skipped: data.skipped };
      this.renderRow(device);
    } else if (name === 'job-end') {
      this.runningJob = null;
      // A device failed when any of its object kinds failed.
      const failed = new Map();
      for (const result of data.devices || [])
        failed.set(result.device, (failed.get(result.device) || false) || result.status !== 0);
      const bad = [...failed.values()].filter(Boolean).length;
      this.say('job_done', [failed.size - bad, bad], bad > 0);
      this.render();
    }
  }

  renderRow(device) {
    const old = document.querySelector(`#device-rows tr[data-device="${device.number}"]`);
    if (old) old.replaceWith(this.row(device));
  }
}
