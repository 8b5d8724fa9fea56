// The page's link to the server: JSON requests with the session's CSRF token on
// every state-changing one, the event stream with reconnection, and what the
// page hears when the session ends or the server goes away.
export class SessionEnded extends Error {}
export class ServerAway extends Error {}

export class Api {
  constructor() {
    this.csrf = null;
    this.onSessionEnded = () => {};
    this.onServerAway = () => {};
    this.onServerBack = () => {};
    this.onEvent = () => {};
    this.stream = null;
    this.away = false;
    this.retryTimer = null;
  }

  async request(method, path, body) {
    const headers = { Accept: 'application/json' };
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (method !== 'GET' && this.csrf) headers['X-CSRF-Token'] = this.csrf;
    let response;
    try {
      response = await fetch(path, {
        method, headers, credentials: 'same-origin', cache: 'no-store',
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      this.markAway();
      throw new ServerAway(String(error));
    }
    this.markBack();
    const data = await response.json().catch(() => ({}));
    if (response.status === 401 && path !== '/api/v1/session') {
      this.csrf = null;
      this.closeEvents();
      this.onSessionEnded();
      throw new SessionEnded(data.error || 'session ended');
    }
    return { status: response.status, data, retryAfter: response.headers.get('Retry-After') };
  }

  async logIn(user, password) {
    const answer = await this.request('POST', '/api/v1/session', { user, password });
    if (answer.status === 200) this.csrf = answer.data.csrf_token;
    return answer;
  }

  // The session the browser still holds, or null.
  async current() {
    const answer = await this.request('GET', '/api/v1/session').catch((error) => {
      if (error instanceof SessionEnded) return { status: 401 };
      throw error;
    });
    if (answer.status !== 200) return null;
    this.csrf = answer.data.csrf_token;
    return answer.data;
  }

  async logOut() {
    this.closeEvents();
    await this.request('DELETE', '/api/v1/session').catch(() => {});
    this.csrf = null;
  }

  markAway() {
    if (!this.away) {
      this.away = true;
      this.onServerAway();
    }
  }

  markBack() {
    if (this.away) {
      this.away = false;
      this.onServerBack();
    }
  }

  openEvents() {
    this.closeEvents();
    const stream = new EventSource('/api/v1/events');
    this.stream = stream;
    for (const name of ['hello', 'device', 'job-start', 'progress', 'result', 'job-end']) {
      stream.addEventListener(name, (event) => {
        let data = {};
        try { data = JSON.parse(event.data); } catch { return; }
        this.onEvent(name, data);
      });
    }
    stream.addEventListener('open', () => this.markBack());
    stream.addEventListener('error', () => {
      if (this.stream !== stream) return;
      this.markAway();
      // A refused stream (401 after a restart, 503) is not retried by the
      // browser: find out why, and open it again while the session lives.
      if (stream.readyState === EventSource.CLOSED) {
        this.stream = null;
        clearTimeout(this.retryTimer);
        this.retryTimer = setTimeout(() => this.reconnect(), 3000);
      }
    });
  }

  async reconnect() {
    try {
      const session = await this.current();
      if (session) this.openEvents();
      else this.onSessionEnded();
    } catch {
      this.retryTimer = setTimeout(() => this.reconnect(), 3000);
    }
  }

  closeEvents() {
    clearTimeout(this.retryTimer);
    if (this.stream) this.stream.close();
    this.stream = null;
  }
}
