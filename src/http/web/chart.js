// A bar chart of daily totals as plain SVG, with a title and a text
// alternative for screen readers.
const SVG = 'http://www.w3.org/2000/svg';

function node(tag, attributes, text) {
  const element = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

// days: [{day: 'YYYY-MM-DD', total: number}] in order.
export function barChart(days, label) {
  const width = 720, height = 220, left = 56, bottom = 28, top = 12;
  const highest = Math.max(1, ...days.map((d) => d.total));
  const svg = node('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': label });
  svg.append(node('title', {}, label));
  const plotHeight = height - top - bottom;
  const step = (width - left - 8) / Math.max(1, days.length);
  svg.append(node('line', { class: 'axis', x1: left, y1: top + plotHeight, x2: width - 4, y2: top + plotHeight }));
  svg.append(node('line', { class: 'axis', x1: left, y1: top, x2: left, y2: top + plotHeight }));
  for (const fraction of [0, 0.5, 1]) {
    const y = top + plotHeight * (1 - fraction);
    svg.append(node('text', { x: left - 6, y: y + 4, 'text-anchor': 'end' },
      (highest * fraction).toFixed(highest * fraction >= 100 ? 0 : 2)));
  }
  days.forEach((day, index) => {
    const barHeight = plotHeight * (day.total / highest);
    const x = left + index * step + step * 0.15;
    const bar = node('rect', { class: 'bar', x, y: top + plotHeight - barHeight,
      width: step * 0.7, height: Math.max(0, barHeight) });
    bar.append(node('title', {}, `${day.day}: ${day.total.toFixed(2)}`));
    svg.append(bar);
    if (index % 5 === 0 || index === days.length - 1)
      svg.append(node('text', { x: x + step * 0.35, y: height - 8, 'text-anchor': 'middle' }, day.day.slice(5)));
  });
  return svg;
}
