import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../../foundation/testing/fakeServer';
import FeedsPage from './FeedsPage.svelte';

const url = (token: string, code: string) => `http://127.0.0.1:8787/feeds/${token}/${code}.xml`;
const overview = (token: string) => ({
  totalActive: 12,
  platforms: [
    { code: 'avito', label: 'Авито', inFeedCount: 5, feedUrl: url(token, 'avito') },
    { code: 'cian', label: 'ЦИАН', inFeedCount: 0, feedUrl: url(token, 'cian') },
  ],
});
const CHECK = {
  validCount: 3,
  errorCount: 2,
  errors: [
    { objectTitle: 'Дом у леса', field: 'price', message: 'Не указана цена' },
    { objectTitle: 'Склад', field: 'photos', message: 'Нужно не меньше 3 фото' },
  ],
};
const AVITO_CHECK = 'POST /api/v1/feeds/validate?platform=avito';
const CIAN_CHECK = 'POST /api/v1/feeds/validate?platform=cian';

afterEach(() => vi.restoreAllMocks());

/** The webview's clipboard; set after userEvent.setup(), which installs a clipboard of its own. */
function stubClipboard() {
  const writeText = vi.fn(async (_text: string) => undefined);
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  return writeText;
}

function feedsServer() {
  return fakeServer(
    {
      'GET /api/v1/feeds': () => overview('t1'),
      [AVITO_CHECK]: () => CHECK,
      [CIAN_CHECK]: () => ({ validCount: 4, errorCount: 0 }),
      'POST /api/v1/feeds/rotate': () => null,
    },
    { 'plugin:opener|open_url': () => null },
  );
}

const rowOf = (label: string) => screen.getByRole('cell', { name: label }).closest('tr') as HTMLElement;
const inRow = (label: string, button: string) => within(rowOf(label)).getByRole('button', { name: button });

describe('feeds', { timeout: 30000 }, () => {
  it('shows the export count and one row per platform with its URL', async () => {
    feedsServer();
    render(FeedsPage, { id: null });
    expect(await screen.findByText('12')).toHaveStyle({ fontWeight: 'bold' });
    expect(within(rowOf('Авито')).getAllByRole('cell').map((c) => c.textContent?.replace(/\s+/g, ' ').trim())).toEqual([
      'Авито',
      '5',
      url('t1', 'avito'),
      'Копировать Открыть Проверить',
    ]);
    expect(rowOf('ЦИАН')).toBeInTheDocument();
  });

  it('shows headers only for an overview without platforms', async () => {
    fakeServer({ 'GET /api/v1/feeds': () => ({ totalActive: 0 }) });
    render(FeedsPage, { id: null });
    expect(await screen.findByRole('columnheader', { name: 'Площадка' })).toBeInTheDocument();
    expect(screen.getAllByRole('row')).toHaveLength(1);
    expect(document.querySelector('.empty')).toBeNull();
  });

  it('copies a URL, keeping an error already shown; a refused clipboard says nothing', async () => {
    const user = userEvent.setup();
    const writeText = stubClipboard();
    const server = feedsServer();
    server.route(AVITO_CHECK, failWith('Сбой проверки'));
    render(FeedsPage, { id: null });
    await user.click(await waitFor(() => inRow('Авито', 'Проверить')));
    await screen.findByText('Сбой проверки');

    writeText.mockRejectedValueOnce(new Error('denied'));
    await user.click(inRow('ЦИАН', 'Копировать'));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith(url('t1', 'cian')));
    expect(screen.queryByText('Ссылка скопирована')).toBeNull();

    await user.click(inRow('Авито', 'Копировать'));
    expect(await screen.findByText('Ссылка скопирована')).toHaveClass('success');
    expect(writeText).toHaveBeenLastCalledWith(url('t1', 'avito'));
    expect(screen.getByText('Сбой проверки')).toHaveClass('error');
  });

  it('opens a feed in the system browser', async () => {
    const user = userEvent.setup();
    const server = feedsServer();
    render(FeedsPage, { id: null });
    await user.click(await waitFor(() => inRow('ЦИАН', 'Открыть')));
    await waitFor(() => expect(server.host.callsOf('plugin:opener|open_url')).toHaveLength(1));
    expect(server.host.callsOf('plugin:opener|open_url')[0]?.args).toEqual({ url: url('t1', 'cian') });
  });

  it('checks a platform: the problems in order, then a clean result', async () => {
    const user = userEvent.setup();
    const server = feedsServer();
    const held = deferred<unknown>();
    server.route(AVITO_CHECK, () => held.promise);
    render(FeedsPage, { id: null });
    await user.click(await waitFor(() => inRow('Авито', 'Проверить')));
    expect(inRow('Авито', '…')).toBeDisabled();
    expect(screen.queryByText('Результаты проверки')).toBeNull();
    held.resolve(CHECK);

    expect(await screen.findByText('Результаты проверки')).toBeInTheDocument();
    await waitFor(() => expect(inRow('Авито', 'Проверить')).toBeEnabled());
    expect(JSON.stringify(server.bodyOf(AVITO_CHECK))).toBe('{}');
    expect(screen.getByText('✓ Готовы: 3')).toHaveClass('badge', 'ok');
    expect(screen.getByText('⚠ С ошибками: 2')).toHaveClass('badge', 'bad');
    const problems = screen.getAllByRole('row').slice(-2).map((r) => r.textContent);
    expect(problems).toEqual(['Дом у лесаpriceНе указана цена', 'СкладphotosНужно не меньше 3 фото']);

    await user.click(inRow('ЦИАН', 'Проверить'));
    expect(await screen.findByText('Все объекты готовы к публикации.')).toHaveClass('success');
    expect(screen.getByText('⚠ С ошибками: 0')).toHaveClass('badge', 'muted');
    expect(screen.queryByText('Склад')).toBeNull();
  });

  it('shows only the newest check and keeps its mark while an older one ends', async () => {
    const user = userEvent.setup();
    const server = feedsServer();
    const avito = deferred<unknown>();
    const cian = deferred<unknown>();
    server.route(AVITO_CHECK, () => avito.promise);
    server.route(CIAN_CHECK, () => cian.promise);
    render(FeedsPage, { id: null });
    await user.click(await waitFor(() => inRow('Авито', 'Проверить')));
    await user.click(inRow('ЦИАН', 'Проверить'));

    avito.resolve(CHECK);
    await waitFor(() => expect(inRow('Авито', 'Проверить')).toBeEnabled());
    expect(inRow('ЦИАН', '…')).toBeDisabled();
    expect(screen.queryByText('Результаты проверки')).toBeNull();

    cian.resolve({ validCount: 4, errorCount: 0, errors: [] });
    expect(await screen.findByText('✓ Готовы: 4')).toBeInTheDocument();
  });

  it('shows a failed check without a result card', async () => {
    const user = userEvent.setup();
    const server = feedsServer();
    server.route(CIAN_CHECK, failWith('Площадка не подключена'));
    render(FeedsPage, { id: null });
    await user.click(await waitFor(() => inRow('Авито', 'Проверить')));
    await screen.findByText('Результаты проверки');
    await user.click(inRow('ЦИАН', 'Проверить'));
    expect(await screen.findByText('Площадка не подключена')).toHaveClass('error');
    expect(screen.queryByText('Результаты проверки')).toBeNull();
  });

  it('replaces the token only after the confirmation, then shows the new URLs', async () => {
    const user = userEvent.setup();
    const server = feedsServer();
    const ask = vi.spyOn(window, 'confirm').mockReturnValue(false);
    render(FeedsPage, { id: null });
    await waitFor(() => inRow('Авито', 'Копировать'));

    await user.click(screen.getByRole('button', { name: 'Обновить токен' }));
    expect(ask).toHaveBeenCalledWith('Обновить токен? Старые ссылки в кабинетах площадок перестанут работать.');
    expect(server.requests()).toEqual(['GET /api/v1/feeds']);

    ask.mockReturnValue(true);
    server.route('GET /api/v1/feeds', () => overview('t2'));
    await user.click(screen.getByRole('button', { name: 'Обновить токен' }));
    expect(await screen.findByText(url('t2', 'avito'))).toBeInTheDocument();
    expect(screen.getByText('Токен обновлён — обновите URL во всех кабинетах площадок.')).toHaveClass('success');
    expect(server.requests()).toEqual(['GET /api/v1/feeds', 'POST /api/v1/feeds/rotate', 'GET /api/v1/feeds']);
    expect(JSON.stringify(server.bodyOf('POST /api/v1/feeds/rotate'))).toBe('{}');
  });

  it('keeps the URLs after a refused rotation', async () => {
    const user = userEvent.setup();
    const server = feedsServer();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    server.route('POST /api/v1/feeds/rotate', failWith('Нет права'));
    render(FeedsPage, { id: null });
    await waitFor(() => inRow('Авито', 'Копировать'));
    await user.click(screen.getByRole('button', { name: 'Обновить токен' }));
    expect(await screen.findByText('Нет права')).toHaveClass('error');
    expect(screen.getByText(url('t1', 'avito'))).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Обновить токен' })).toBeEnabled();
  });

  it('shows a failed overview in the error line with nothing exported', async () => {
    fakeServer({ 'GET /api/v1/feeds': failWith('Сбой сервера') });
    render(FeedsPage, { id: null });
    expect(await screen.findByText('Сбой сервера')).toHaveClass('error');
    expect(screen.getByText('0').tagName).toBe('B');
  });
});
