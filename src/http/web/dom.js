// Small DOM helpers: every piece of data goes in as text, never as markup.
export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = String(value);
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function $(id) {
  return document.getElementById(id);
}

// "%1 of %2" with the arguments put in as text.
export function format(template, ...values) {
  return String(template).replace(/%(\d)/g, (_, n) => String(values[Number(n) - 1] ?? ''));
}

const pad = (n) => String(n).padStart(2, '0');

export function shortTime(iso) {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  const lang = document.documentElement.lang || undefined;
  // A browser without the page language's formats would use its own (an
  // English AM/PM on a Georgian page): day.month.year and a 24-hour clock.
  if (lang && Intl.DateTimeFormat.supportedLocalesOf([lang]).length === 0) {
    return `${pad(date.getDate())}.${pad(date.getMonth() + 1)}.${date.getFullYear()}, ` +
      `${pad(date.getHours())}:${pad(date.getMinutes())}`;
  }
  return date.toLocaleString(lang,
    { year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' });
}

export function isoDay(date) {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}
