// The fleet page: language and texts, log-in and log-out, which view shows
// (the device table or one device), the confirmation dialog and the banner
// that tells when the server is away.
import { Api } from './api.js';
import { $ } from './dom.js';
import { FleetView } from './fleet.js';
import { DeviceView } from './device.js';

const api = new Api();
let texts = {};
let statusTexts = {};
let session = null;

const t = (key) => texts[key] ?? key;

async function loadTexts(language) {
  const query = language ? `?lang=${encodeURIComponent(language)}` : '';
  const answer = await api.request('GET', `/api/v1/texts${query}`);
  texts = answer.data.texts || {};
  statusTexts = answer.data.status || {};
  fleet.status = statusTexts;
  fleet.types = answer.data.types || {};
  device.types = fleet.types;
  device.status = statusTexts;
  document.documentElement.lang = answer.data.lang;
  $('lang').value = answer.data.lang;
  for (const node of document.querySelectorAll('[data-text]')) node.textContent = t(node.dataset.text);
  for (const node of document.querySelectorAll('[data-placeholder]')) node.placeholder = t(node.dataset.placeholder);
  for (const node of document.querySelectorAll('[data-label]')) node.setAttribute('aria-label', t(node.dataset.label));
  document.title = t('title');
}

function banner(text, good = false) {
  const node = $('banner');
  node.hidden = !text;
  node.textContent = text || '';
  node.className = good ? 'banner ok' : 'banner';
}

function confirmDialog(text) {
  const dialog = $('confirm');
  $('confirm-text').textContent = text;
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue === 'ok'), { once: true });
    dialog.returnValue = '';
    dialog.showModal();
    $('confirm-cancel').focus();
  });
}

const fleet = new FleetView(api, t, confirmDialog);
const device = new DeviceView(api, t);

function showView(name) {
  for (const view of ['login-view', 'fleet-view', 'device-view']) $(view).hidden = view !== name;
}

function showLogin(message) {
  session = null;
  $('who').textContent = '';
  $('logout').hidden = true;
  fleet.forget();
  showView('login-view');
  $('login-error').textContent = message || '';
  $('login-password').value = '';
  $('login-user').focus();
}

async function route() {
  if (!session) return;
  const match = /^#device\/(\d+)$/.exec(location.hash);
  if (match) {
    showView('device-view');
    const number = Number(match[1]);
    $('device-heading').tabIndex = -1;
    await device.show(number, fleet.byNumber.get(number));
  } else {
    showView('fleet-view');
  }
}

async function enter(current) {
  session = current;
  $('who').textContent = current.user;
  $('logout').hidden = false;
  fleet.setRights(Boolean(current.may_run_jobs));
  await fleet.load();
  api.openEvents();
  await route();
}

api.onSessionEnded = () => showLogin(t('session_ended'));
api.onServerAway = () => banner(t('reconnecting'));
api.onServerBack = () => {
  banner(t('reconnected'), true);
  setTimeout(() => { if (!api.away) banner(''); }, 2500);
  if (session) fleet.load().catch(() => {});
};
api.onEvent = (name, data) => fleet.event(name, data);

$('login-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  const user = $('login-user').value.trim();
  const password = $('login-password').value;
  if (!user) { $('login-user').focus(); return; }
  $('login-submit').disabled = true;
  try {
    const answer = await api.logIn(user, password);
    if (answer.status === 200) {
      $('login-error').textContent = '';
      await enter(answer.data);
    } else if (answer.status === 429) {
      $('login-error').textContent = t('too_many').replace('%1', answer.retryAfter || '?');
    } else {
      $('login-error').textContent = t('wrong_password');
      $('login-password').select();
    }
  } catch {
    $('login-error').textContent = t('reconnecting');
  } finally {
    $('login-submit').disabled = false;
  }
});

$('logout').addEventListener('click', async () => {
  await api.logOut();
  location.hash = '';
  showLogin('');
});

$('lang').addEventListener('change', async () => {
  localStorage.setItem('zendra-lang', $('lang').value);
  await loadTexts($('lang').value);
  if (session) { fleet.fillFilterChoices(); fleet.render(); fleet.sayAgain(); await route(); }
});

$('back').addEventListener('click', (event) => {
  event.preventDefault();
  location.hash = '';
});
window.addEventListener('hashchange', () => route());

async function start() {
  try {
    await loadTexts(localStorage.getItem('zendra-lang'));
    const current = await api.current();
    if (current) await enter(current);
    else showLogin('');
  } catch {
    banner(t('reconnecting'));
    setTimeout(start, 3000);
  }
}
start();
