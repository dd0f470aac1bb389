// Serves the page's build to MiniBrowser and to the bare WebKit host over
// loopback, so they show the same page as the app. Two scripts are added to
// its head: one reports the first paint, one stands in for the host's bridge
// (auth_status answers true, api_request goes to the same CRM server with a
// token of its own), so the page signs in and shows the same screens. Opened
// with "?visits=N&routes=a,b", the page also goes through those routes N
// times by itself, as the benchmark drives the app, and stops after chosen
// rounds until the benchmark has measured it.
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { SCREEN_ELEMENT, SCREEN_STATE } from './screens.ts';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf',
};

// The paint time in the wall clock, whatever the engine takes as its time origin.
const PAINT_REPORT = `<script>new PerformanceObserver((list) => {
  for (const e of list.getEntries()) if (e.name === 'first-contentful-paint')
    fetch('/__paint?t=' + (Date.now() - performance.now() + e.startTime));
}).observe({ type: 'paint', buffered: true });</script>`;

const BRIDGE_STANDIN = `<script>window.webkit = { messageHandlers: { velmar: {
  postMessage: (text) => fetch('/__invoke', { method: 'POST', body: text }).then(async (r) => {
    const answer = await r.text();
    if (!r.ok) throw new Error(answer);
    return answer;
  }) } } };</script>`;

// Visits every route of "routes" in turn, "visits" times, each until its
// screen has settled (a new SCREEN_ELEMENT that shows no spinner); after the rounds the benchmark named in "stops" it asks
// /__round?n=… and waits for the answer, so the page is still while measured.
const VISIT_DRIVER = `<script>(() => {
  const query = new URLSearchParams(location.search);
  const visits = Number(query.get('visits'));
  if (!visits) return;
  const routes = (query.get('routes') || '').split(',').filter(Boolean);
  const stops = new Set((query.get('stops') || '').split(',').map(Number));
  const state = () => { ${SCREEN_STATE} };
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const settle = async (before) => {
    for (const t0 = performance.now(); performance.now() - t0 < 10000; ) {
      await frame();
      const now = ${SCREEN_ELEMENT};
      const s = now && now !== before ? state() : 'loading';
      if (s !== 'loading' && s !== 'no-frame') return;
    }
  };
  addEventListener('load', async () => {
    await settle(undefined);
    for (let round = 1; round <= visits; round++) {
      for (const route of routes) {
        const before = ${SCREEN_ELEMENT};
        location.hash = '#/' + route;
        await settle(before);
      }
      if (stops.has(round)) await fetch('/__round?n=' + round);
    }
  });
})();</script>`;

export interface PageServer {
  url: string;
  /** Resolves with the next first paint reported, in ms since the epoch. */
  nextPaint(): Promise<number>;
  /** Commands served through the stand-in bridge so far, by name. */
  served: Map<string, number>;
  /**
   * Called when a page opened with "visits" reaches one of its stops; the
   * page goes on once the promise returned has settled.
   */
  onRound: ((round: number) => Promise<void>) | undefined;
  close(): void;
}

async function bodyOf(req: IncomingMessage): Promise<string> {
  let text = '';
  for await (const chunk of req) text += chunk;
  return text;
}

export async function startPageServer(dir: string, crmOrigin: string, token: string): Promise<PageServer> {
  let painted: ((t: number) => void) | undefined;
  const root = resolve(dir);
  const served = new Map<string, number>();

  async function command(text: string): Promise<{ status: number; body: string }> {
    const { cmd, args } = JSON.parse(text) as { cmd: string; args: Record<string, unknown> };
    served.set(cmd, (served.get(cmd) ?? 0) + 1);
    if (cmd === 'auth_status') return { status: 200, body: 'true' };
    if (cmd !== 'api_request') return { status: 400, body: `${cmd}: not served here` };
    const body = args.body ?? null;
    const answer = await fetch(`${crmOrigin}${String(args.path)}`, {
      method: String(args.method),
      headers: {
        Authorization: `Bearer ${token}`,
        ...(body === null ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === null ? undefined : JSON.stringify(body),
    });
    const reply = await answer.text();
    return answer.ok
      ? { status: 200, body: reply.trim() === '' ? 'null' : reply }
      : { status: 500, body: reply || `Ошибка ${answer.status}` };
  }

  const pageServer: PageServer = {
    url: '',
    nextPaint: () => new Promise<number>((done) => (painted = done)),
    served,
    onRound: undefined,
    close: () => server.close(),
  };
  const server: Server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://page');
    if (url.pathname === '/__round') {
      await pageServer.onRound?.(Number(url.searchParams.get('n'))).catch(() => undefined);
      res.end();
      return;
    }
    if (url.pathname === '/__paint') {
      painted?.(Number(url.searchParams.get('t')));
      res.end();
      return;
    }
    if (url.pathname === '/__invoke') {
      const { status, body } = await command(await bodyOf(req)).catch((e: unknown) => ({
        status: 500,
        body: String(e),
      }));
      res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' }).end(body);
      return;
    }
    const file = resolve(join(root, url.pathname === '/' ? '/index.html' : decodeURIComponent(url.pathname)));
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    let body: Buffer | string = await readFile(file);
    if (file.endsWith('index.html')) {
      body = body.toString().replace('<head>', `<head>${PAINT_REPORT}${BRIDGE_STANDIN}${VISIT_DRIVER}`);
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  pageServer.url = `http://127.0.0.1:${port}/`;
  return pageServer;
}
