import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { failWith, fakeServer, type RouteHandler } from '../../foundation/testing/fakeServer';
import SettingsPage from './SettingsPage.svelte';

const AGENCY = {
  id: 1,
  name: 'Велмар Недвижимость',
  legalName: 'ООО «Велмар»',
  taxRegime: 2,
  inn: '7701234567',
  ogrn: null,
  kpp: '770101001',
  contactEmail: 'info@velmar.ru',
  contactPhone: '+7 (495) 120-45-67',
  subdomain: 'velmar',
  customDomain: null,
  accentColorOverride: null,
  logoUrl: null,
  timezone: 'Europe/Moscow',
};
const KEYS = [
  { id: 1, keyPrefix: 'vk_3f9a1c', description: 'Интеграция с сайтом', isActive: true, createdAt: '2024-03-05T10:00:00Z' },
  { id: 2, keyPrefix: 'vk_81b7d2', description: null, isActive: false, createdAt: '2023-11-20T10:00:00Z' },
];
const NEW_KEY = 'vk_0123456789abcdef0123456789abcdef01234567';

function settingsServer(routes: Record<string, RouteHandler> = {}) {
  return fakeServer(
    {
      'GET /api/v1/settings/agency': () => AGENCY,
      'GET /api/v1/settings/maps': () => ({ key: 'ymaps-secret', yandexEnabled: true, openFreeEnabled: false }),
      'GET /api/v1/settings/dadata': () => ({ key: null }),
      'GET /api/v1/settings/api-keys': () => KEYS,
      'PUT /api/v1/settings/agency': () => null,
      'PUT /api/v1/settings/maps': () => null,
      'PUT /api/v1/settings/dadata': () => null,
      ...routes,
    },
    { 'plugin:opener|open_url': () => null },
  );
}

const MOUNT = [
  'GET /api/v1/settings/agency',
  'GET /api/v1/settings/maps',
  'GET /api/v1/settings/dadata',
  'GET /api/v1/settings/api-keys',
];

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement & HTMLSelectElement;
const tab = (name: string) => screen.getByRole('tab', { name });

async function mounted(routes: Record<string, RouteHandler> = {}) {
  const user = userEvent.setup();
  const server = settingsServer(routes);
  const view = render(SettingsPage, { id: null });
  await waitFor(() => expect(server.requests()).toEqual(MOUNT));
  return { user, server, view };
}

afterEach(() => vi.restoreAllMocks());

describe('agency settings', { timeout: 30000 }, () => {
  it('asks for the four records one after another', async () => {
    const agency = deferred<unknown>();
    const server = settingsServer({ 'GET /api/v1/settings/agency': () => agency.promise });
    render(SettingsPage, { id: null });
    await waitFor(() => expect(server.requests()).toEqual(MOUNT.slice(0, 1)));
    expect(document.querySelector('.spinner')).not.toBeNull();
    agency.resolve(AGENCY);
    await waitFor(() => expect(server.requests()).toEqual(MOUNT));
    expect(tab('Агентство')).toHaveClass('primary');
    expect(field('Поддомен')).toBeDisabled();
    expect(field('Налоговый режим').selectedOptions[0]?.textContent).toBe('УСН (доходы)');
    expect(field('ОГРН')).toHaveValue('');
  });

  it('sends the whole record back with the edits, the formatted phone and every other field as loaded', async () => {
    const { user, server } = await mounted();
    const save = deferred<unknown>();
    server.route('PUT /api/v1/settings/agency', () => save.promise);
    await user.clear(field('Название *'));
    await user.type(field('Название *'), 'Велмар');
    await user.clear(field('ИНН'));
    await user.clear(field('Контактный телефон агентства'));
    await user.type(field('Контактный телефон агентства'), '8 999 123 45 67');
    await user.selectOptions(field('Налоговый режим'), 'Патент');
    // Another tab and back: the edits stay.
    await user.click(tab('Карты'));
    await user.click(tab('Агентство'));
    expect(field('Название *')).toHaveValue('Велмар');

    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(screen.getByRole('button', { name: '…' })).toBeDisabled();
    save.resolve(null);
    expect(await screen.findByText('Реквизиты сохранены')).toHaveClass('success');
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/settings/agency'))).toBe(
      JSON.stringify({ ...AGENCY, name: 'Велмар', taxRegime: 6, inn: '', contactPhone: '+7 (999) 123-45-67' }),
    );
  });

  it.each([
    ['without a regime shows the first and sends 1', (({ taxRegime: _, ...rest }) => rest)(AGENCY), 'ОСН', 1],
    ['with a null regime shows none and sends null', { ...AGENCY, taxRegime: null }, undefined, null],
  ])('a record %s', async (_, agency, shown, sent) => {
    const { user, server } = await mounted({ 'GET /api/v1/settings/agency': () => agency });
    expect(field('Налоговый режим').selectedOptions[0]?.textContent).toBe(shown);
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await screen.findByText('Реквизиты сохранены');
    expect((server.bodyOf('PUT /api/v1/settings/agency') as { taxRegime: unknown }).taxRegime).toBe(sent);
  });

  it('keeps the edits after a refused save', async () => {
    const { user, server } = await mounted();
    server.route('PUT /api/v1/settings/agency', failWith('Поле «inn»: ИНН — 10 или 12 цифр'));
    await user.type(field('ИНН'), '1');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Поле «inn»: ИНН — 10 или 12 цифр')).toHaveClass('error');
    expect(field('ИНН')).toHaveValue('77012345671');
    expect(screen.getByRole('button', { name: 'Сохранить' })).toBeEnabled();
  });

  it('stops the spinner when the agency record is refused, and the other records still load', async () => {
    const { user } = await mounted({ 'GET /api/v1/settings/agency': failWith('Нет доступа') });
    expect(screen.getByText('Нет доступа')).toHaveClass('error');
    await waitFor(() => expect(document.querySelector('.spinner')).toBeNull());
    expect(screen.queryByRole('button', { name: 'Сохранить' })).toBeNull();
    await user.click(tab('Карты'));
    expect(field('API-ключ Яндекс.Карт')).toHaveValue('ymaps-secret');
  });
});

describe('maps', { timeout: 30000 }, () => {
  it('masks the key and sends an emptied one as null', async () => {
    const { user, server } = await mounted();
    await user.click(tab('Карты'));
    const key = field('API-ключ Яндекс.Карт');
    expect(key).toHaveAttribute('type', 'password');
    expect(screen.getByRole('checkbox', { name: 'Яндекс.Карты' })).toBeChecked();
    await user.clear(key);
    await user.click(screen.getByRole('checkbox', { name: 'Бесплатные карты (OpenStreetMap)' }));
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Настройки карт сохранены')).toHaveClass('success');
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/settings/maps'))).toBe(
      '{"key":null,"yandexEnabled":true,"openFreeEnabled":true}',
    );
  });

  it('stops the spinner without a message when the maps record fails', async () => {
    const { user } = await mounted({ 'GET /api/v1/settings/maps': failWith('Сбой') });
    await user.click(tab('Карты'));
    await waitFor(() => expect(document.querySelector('.spinner')).toBeNull());
    expect(screen.queryByText('Сбой')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Сохранить' })).toBeNull();
  });
});

describe('integrations and API keys', { timeout: 30000 }, () => {
  it('saves the DaData key masked and opens the site in the system browser', async () => {
    const { user, server } = await mounted();
    await user.click(tab('Интеграции и API'));
    await user.click(screen.getByRole('link', { name: 'dadata.ru' }));
    expect(server.host.callsOf('plugin:opener|open_url')[0]?.args).toEqual({ url: 'https://dadata.ru/' });
    const key = field('API-ключ DaData');
    expect(key).toHaveAttribute('type', 'password');
    await user.type(key, 'dd-key');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Ключ DaData сохранён')).toHaveClass('success');
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/settings/dadata'))).toBe('{"key":"dd-key"}');
  });

  it('lists the keys: prefix, description, status, date and "Отозвать" only for an active key', async () => {
    const { user } = await mounted();
    await user.click(tab('Интеграции и API'));
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('cell').map((c) => c.textContent?.trim()))).toEqual([
      ['vk_3f9a1c…', 'Интеграция с сайтом', 'активен', '05.03.2024', 'Отозвать'],
      ['vk_81b7d2…', '—', 'отозван', '20.11.2023', ''],
    ]);
  });

  it('shows "Ключей нет" and an empty DaData key when they fail to load, without a message', async () => {
    const { user } = await mounted({
      'GET /api/v1/settings/dadata': failWith('Сбой'),
      'GET /api/v1/settings/api-keys': failWith('Сбой'),
    });
    await user.click(tab('Интеграции и API'));
    expect(screen.getByText('Ключей нет')).toBeInTheDocument();
    expect(field('API-ключ DaData')).toHaveValue('');
    expect(screen.queryByText('Сбой')).toBeNull();
  });

  it('shows a new key once, never logs it, and drops it with the screen', async () => {
    const logged = (['log', 'info', 'warn', 'error', 'debug'] as const).map((level) => vi.spyOn(console, level));
    const second = `${NEW_KEY.slice(0, -1)}8`;
    const answers = [NEW_KEY, second];
    const { user, server, view } = await mounted({
      'POST /api/v1/settings/api-keys': () => ({ id: 3, key: answers.shift(), keyPrefix: 'vk_012345' }),
    });
    await user.click(tab('Интеграции и API'));
    await user.type(field('Описание ключа'), 'CRM сайта');
    await user.click(screen.getByRole('button', { name: '+ Создать ключ' }));
    expect(await screen.findByText(NEW_KEY)).toBeInTheDocument();
    expect(screen.getByText(/Новый ключ \(показывается один раз\):/)).toHaveClass('notice');
    expect(field('Описание ключа')).toHaveValue('');
    expect(JSON.stringify(server.bodyOf('POST /api/v1/settings/api-keys'))).toBe('{"description":"CRM сайта"}');
    expect(server.requests().slice(-2)).toEqual(['POST /api/v1/settings/api-keys', 'GET /api/v1/settings/api-keys']);

    // Another tab and back keeps the notice; a second key replaces the first for good.
    await user.click(tab('Карты'));
    await user.click(tab('Интеграции и API'));
    expect(screen.getByText(NEW_KEY)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '+ Создать ключ' }));
    expect(await screen.findByText(second)).toBeInTheDocument();
    expect(screen.queryByText(NEW_KEY)).toBeNull();
    expect(server.bodyOf('POST /api/v1/settings/api-keys')).toEqual({ description: null });

    view.unmount();
    render(SettingsPage, { id: null });
    await waitFor(() => expect(server.requests().filter((r) => r.endsWith('api-keys')).length).toBeGreaterThan(4));
    expect(document.body.textContent).not.toContain(second);
    for (const spy of logged) {
      expect(JSON.stringify(spy.mock.calls)).not.toContain('vk_0123456789');
    }
    expect(JSON.stringify(localStorage)).not.toContain('vk_');
  });

  it('shows a refused creation without a notice', async () => {
    const { user } = await mounted({ 'POST /api/v1/settings/api-keys': failWith('Нет права') });
    await user.click(tab('Интеграции и API'));
    await user.click(screen.getByRole('button', { name: '+ Создать ключ' }));
    expect(await screen.findByText('Нет права')).toHaveClass('error');
    expect(document.querySelector('.notice')).toBeNull();
  });

  it('revokes a key only after the confirmation, then reloads the list', async () => {
    const ask = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const { user, server } = await mounted({ 'DELETE /api/v1/settings/api-keys/1': () => null });
    await user.click(tab('Интеграции и API'));
    await user.click(screen.getByRole('button', { name: 'Отозвать' }));
    expect(ask).toHaveBeenCalledWith('Отозвать ключ?');
    expect(server.requests()).toEqual(MOUNT);

    ask.mockReturnValue(true);
    server.route('GET /api/v1/settings/api-keys', () => [{ ...KEYS[0], isActive: false }, KEYS[1]]);
    await user.click(screen.getByRole('button', { name: 'Отозвать' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Отозвать' })).toBeNull());
    expect(server.requests().slice(-2)).toEqual(['DELETE /api/v1/settings/api-keys/1', 'GET /api/v1/settings/api-keys']);
    expect(screen.getAllByText('отозван')).toHaveLength(2);
  });

  it('shows a refused revocation', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { user } = await mounted({ 'DELETE /api/v1/settings/api-keys/1': failWith('Ключ не найден') });
    await user.click(tab('Интеграции и API'));
    await user.click(screen.getByRole('button', { name: 'Отозвать' }));
    expect(await screen.findByText('Ключ не найден')).toHaveClass('error');
  });
});

describe('settings: one action per press, phones in their form', { timeout: 30000 }, () => {
  it.each([
    ['"+ Создать ключ"', '+ Создать ключ', 'POST /api/v1/settings/api-keys'],
    ['"Отозвать"', 'Отозвать', 'DELETE /api/v1/settings/api-keys/1'],
  ])('a double click on %s while its request runs sends it once', async (_, name, key) => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { user, server } = await mounted({ [key]: () => ({ id: 3, key: NEW_KEY, keyPrefix: 'vk_012345' }) });
    await user.click(tab('Интеграции и API'));
    const held = server.hold(key);
    const button = screen.getByRole('button', { name });
    await user.dblClick(button);
    expect(button).toBeDisabled();
    await held.releaseAll();
    await waitFor(() => expect(button).toBeEnabled());
    expect(server.requests().filter((r) => r === key)).toHaveLength(1);
  });

  it('shows a stored contact phone in the phone form and sends it so', async () => {
    const { user, server } = await mounted({ 'GET /api/v1/settings/agency': () => ({ ...AGENCY, contactPhone: '84951204567' }) });
    await waitFor(() => expect(field('Контактный телефон агентства')).toHaveValue('+7 (495) 120-45-67'));
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await screen.findByText('Реквизиты сохранены');
    expect(server.bodyOf('PUT /api/v1/settings/agency')).toMatchObject({ contactPhone: '+7 (495) 120-45-67' });
  });
});
