// A scripted stand-in for the CRM server: sign-in, refresh, a profile, an
// echo of the request body, an upload and a download, and a record that does not exist (answered as the
// demo server answers it).
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import { randomBytes } from 'node:crypto';
import type { RunningServer } from './server.ts';

export const STUB_ACCOUNT = { email: 'agent@velmar.test', password: 'agent-password' };

function readBody(req: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function answer(res: ServerResponse, status: number, body?: unknown): void {
  if (body === undefined) {
    res.writeHead(status).end();
    return;
  }
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  res.end(JSON.stringify(body));
}

function parse(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export async function startCrmStub(host: string, port: number): Promise<RunningServer> {
  const access = new Set<string>();
  const refresh = new Set<string>();
  const issue = () => {
    const pair = {
      accessToken: `a-${randomBytes(12).toString('hex')}`,
      refreshToken: `r-${randomBytes(12).toString('hex')}`,
      expiresIn: 900,
    };
    access.add(pair.accessToken);
    refresh.add(pair.refreshToken);
    return pair;
  };

  const server = createServer(async (req, res) => {
    const path = (req.url ?? '/').split('?')[0];
    const raw = await readBody(req);
    const body = parse(raw);

    if (req.method === 'POST' && path === '/api/v1/auth/login') {
      const ok = body.email === STUB_ACCOUNT.email && body.password === STUB_ACCOUNT.password;
      if (body.deviceId !== 'desktop') return answer(res, 400, { detail: 'deviceId' });
      return ok ? answer(res, 200, issue()) : answer(res, 401, { detail: 'wrong credentials' });
    }
    if (req.method === 'POST' && path === '/api/v1/auth/refresh') {
      const token = String(body.refreshToken ?? '');
      if (!refresh.delete(token)) return answer(res, 401, { detail: 'refresh refused' });
      return answer(res, 200, issue());
    }

    const bearer = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    if (!access.has(bearer)) return answer(res, 401, { detail: 'not signed in' });

    if (req.method === 'GET' && path === '/api/v1/profile') {
      return answer(res, 200, { id: 1, name: 'Анна Агентова', email: STUB_ACCOUNT.email });
    }
    if (path === '/api/v1/echo') {
      return answer(res, 200, { method: req.method, raw });
    }
    if (req.method === 'POST' && path === '/api/v1/upload') {
      const name = /filename="([^"]*)"/.exec(raw)?.[1] ?? null;
      return answer(res, 200, { name, field: /name="([^"]*)"/.exec(raw)?.[1] ?? null });
    }
    if (req.method === 'GET' && path === '/api/v1/files/report.pdf') {
      res.writeHead(200, { 'Content-Type': 'application/pdf' }).end('%PDF-stub');
      return;
    }
    if (path === '/api/v1/objects/999') {
      return answer(res, 404, { detail: 'Объект не найден' });
    }
    return answer(res, 404, { detail: 'Нет такого адреса' });
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  return {
    account: STUB_ACCOUNT,
    echoPath: '/api/v1/echo',
    files: { uploadPath: '/api/v1/upload', downloadPath: '/api/v1/files/report.pdf' },
    stop: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
