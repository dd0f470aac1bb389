import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { newObjectServer, storedObjectServer } from './cardFixtures';
import { failWith } from '../foundation/testing/fakeServer';
import ObjectCardPage from './ObjectCardPage.svelte';

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const saveButton = () => screen.getByRole('button', { name: /^Сохран/ });

async function openCard(id: number | null): Promise<void> {
  render(ObjectCardPage, { id });
  await screen.findByLabelText('Название');
}

beforeEach(() => {
  window.location.hash = '#/objects';
});

describe('opening a stored object', () => {
  it('loads in order: team, object, attributes, photos with publication, comments, PDF contact', async () => {
    const photos = deferred<unknown>();
    const server = storedObjectServer({ 'GET /api/v1/objects/7/photos': () => photos.promise });
    render(ObjectCardPage, { id: 7 });

    expect(document.querySelector('.center .spinner')).not.toBeNull();
    await waitFor(() => expect(server.requests()).toContain('GET /api/v1/objects/7/publication'));
    // Side by side: the publication went out while the photos are still pending, the comments wait for both.
    expect(server.requests()).toEqual([
      'GET /api/v1/team',
      'GET /api/v1/objects/7',
      'GET /api/v1/objects/7/attributes',
      'GET /api/v1/objects/7/photos',
      'GET /api/v1/objects/7/publication',
    ]);
    expect(saveButton()).toBeDisabled();
    photos.resolve([]);
    await screen.findByLabelText('Название');
    expect(server.requests().slice(5)).toEqual(['GET /api/v1/objects/7/comments', 'GET /api/v1/objects/pdf-contact']);
    expect(saveButton()).toBeEnabled();
  });

  it('shows the stored values with kind and deal fixed and the owner price maskable', async () => {
    storedObjectServer();
    await openCard(7);

    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Объект #7');
    expect(field('Название').value).toBe('Дом у реки');
    expect(field('Тип')).toBeDisabled();
    expect(field('Тип')).toHaveDisplayValue('Дом');
    expect(field('Сделка')).toBeDisabled();
    expect(field('Сделка')).toHaveDisplayValue('Аренда');
    expect(field('Период аренды')).toHaveDisplayValue('Месяц');
    expect(field('Цена, ₽').value).toBe('9000000');
    expect(field('Цена собственника, ₽')).toHaveClass('cost-hidden');
    expect(field('Площадь, м²').value).toBe('120,5');
    expect(field('Этаж / этажность').value).toBe('');
    expect(document.getElementById('object-manager')).toBeNull(); // the manager is the side panel's
    expect(screen.getByText('📍 54.19000, 37.61000')).toBeInTheDocument();
    expect(screen.queryByText('Жилая, м²')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Развернуть' }));
    expect(field('Жилая, м²').value).toBe('80');
    expect(screen.getByLabelText('Ипотека')).toBeChecked();
    expect(screen.getByLabelText('Торг')).not.toBeChecked();
    expect(screen.getByRole('button', { name: 'Свернуть' })).toBeInTheDocument();
  });

  it('shows a failed object load, still loads comments and PDF contact, and never saves the defaults', async () => {
    const server = storedObjectServer({ 'GET /api/v1/objects/7': failWith('Объект не найден') });
    await openCard(7);

    expect(screen.getByText('Объект не найден')).toHaveClass('error');
    expect(server.requests()).toEqual([
      'GET /api/v1/team',
      'GET /api/v1/objects/7',
      'GET /api/v1/objects/7/comments',
      'GET /api/v1/objects/pdf-contact',
    ]);
    expect(saveButton()).toBeDisabled();
  });

  it('loads members and side lists silently', async () => {
    storedObjectServer({
      'GET /api/v1/team': failWith('нет доступа'),
      'GET /api/v1/objects/7/photos': failWith('сбой'),
      'GET /api/v1/objects/7/publication': failWith('сбой'),
      'GET /api/v1/objects/7/comments': failWith('сбой'),
      'GET /api/v1/objects/pdf-contact': failWith('сбой'),
    });
    await openCard(7);

    expect(document.querySelector('.error')).toBeNull();
    expect(field('Название').value).toBe('Дом у реки');
    expect(screen.getByText('Фото нет')).toBeInTheDocument();
    expect(screen.getByText('Комментариев пока нет.')).toBeInTheDocument();
    expect(screen.getByTitle('Чьи контакты в PDF')).toHaveDisplayValue('Мои контакты');
    expect(saveButton()).toBeEnabled();
  });

  it('says why and keeps the form read-only when the attributes could not be read', async () => {
    storedObjectServer({ 'GET /api/v1/objects/7/attributes': failWith('сбой') });
    await openCard(7);

    expect(document.querySelector('.error')).toHaveTextContent('Характеристики не загрузились, изменения недоступны: сбой');
    expect(field('Название').value).toBe('Дом у реки');
    expect(field('Название')).toBeDisabled();
    expect(field('Описание')).toBeDisabled();
    expect(saveButton()).toBeDisabled();
    // The side panel still works.
    expect(screen.getByLabelText('Статус')).toBeEnabled();
  });
});

describe('a new object', () => {
  it('opens with the defaults and the last location, without side panel or PDF', async () => {
    const server = newObjectServer();
    await openCard(null);

    expect(server.requests()).toEqual(['GET /api/v1/team', 'GET /api/v1/objects/last-location']);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Новый объект');
    expect(field('Тип')).toHaveDisplayValue('Квартира');
    expect(field('Тип')).toBeEnabled();
    expect(field('Сделка')).toHaveDisplayValue('Продажа');
    expect(field('Регион').value).toBe('Тульская обл');
    expect(field('Населённый пункт').value).toBe('Тула');
    expect(field('Цена собственника, ₽')).not.toHaveClass('cost-hidden');
    expect(screen.getByText('Фото и публикации станут доступны после создания объекта.')).toHaveClass('card', 'pad');
    expect(screen.queryByText('📄 Скачать PDF')).toBeNull();
    expect(screen.queryByText('Период аренды')).toBeNull();
    expect(screen.queryByText('Тип объекта')).toBeNull();
  });

  it('creates the object from what was typed and goes to its card', async () => {
    const user = userEvent.setup();
    const server = newObjectServer({
      'GET /api/v1/objects/last-location': failWith('нет данных'),
      'POST /api/v1/objects': () => ({ id: 55 }),
    });
    await openCard(null);
    expect(field('Регион').value).toBe('');

    await user.type(field('Название'), 'Офис на Ленина');
    await user.selectOptions(field('Тип'), 'Commercial');
    await user.selectOptions(field('Тип объекта'), 'Office');
    await user.selectOptions(field('Сделка'), 'Rent');
    await user.selectOptions(field('Период аренды'), 'Daily');
    await user.click(screen.getByLabelText('Требуется залог'));
    await user.type(field('Сумма залога, ₽'), '50000');
    await user.type(field('Цена, ₽'), '120000.5');
    await user.type(field('Комнат'), '3');
    await user.type(field('Комнат'), '{Backspace}');
    await user.selectOptions(field('Менеджер'), 'Ольга Смирнова');
    await user.type(field('Регион'), 'Тульская обл');
    await user.click(saveButton());

    await waitFor(() => expect(window.location.hash).toBe('#/objects/55'));
    const body = server.bodyOf('POST /api/v1/objects') as Record<string, unknown>;
    expect(body).toMatchObject({
      title: 'Офис на Ленина',
      propertyType: 'Commercial',
      dealType: 'Rent',
      price: 120000.5,
      ownerPrice: null,
      rooms: null,
      description: null,
      assignedManagerId: 3,
      // A line left empty sends no address, whatever parts were typed by hand.
      address: null,
    });
    expect(body.attributes).toMatchObject({
      commercialType: 'Office',
      rentPeriod: 'Daily',
      requiresDeposit: true,
      depositAmount: 50000,
    });
  });
});

describe('leaving the card', () => {
  it('stops the opening sequence once the card is gone', async () => {
    const object = deferred<unknown>();
    const server = storedObjectServer({ 'GET /api/v1/objects/7': () => object.promise });
    const { unmount } = render(ObjectCardPage, { id: 7 });
    await waitFor(() => expect(server.requests()).toContain('GET /api/v1/objects/7'));
    unmount();
    object.resolve({ id: 7, title: 'Дом' });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(server.requests()).toEqual(['GET /api/v1/team', 'GET /api/v1/objects/7']);
  });
});

describe('a create answer without id', () => {
  it('stays on the form with the success line and cannot send the create again', async () => {
    const user = userEvent.setup();
    const server = newObjectServer({ 'POST /api/v1/objects': () => ({}) });
    await openCard(null);
    await user.type(field('Название'), 'Студия');
    await user.click(saveButton());

    await waitFor(() => expect(document.querySelector('.success')).toHaveTextContent('Объект создан'));
    expect(window.location.hash).toBe('#/objects');
    expect(saveButton()).toBeDisabled();
    expect(field('Название')).toBeDisabled();
    await user.click(saveButton());
    expect(server.requests().filter((r) => r === 'POST /api/v1/objects')).toHaveLength(1);
  });
});

describe('saving a stored object', () => {
  it('sends the update body, shows "Сохранение…" meanwhile and "Сохранено" after', async () => {
    const user = userEvent.setup();
    const put = deferred<unknown>();
    const server = storedObjectServer({ 'PUT /api/v1/objects/7': () => put.promise });
    await openCard(7);

    await user.clear(field('Название'));
    await user.type(field('Название'), 'Дом у озера');
    await user.clear(field('Цена, ₽'));
    await user.click(saveButton());

    expect(saveButton()).toHaveTextContent('Сохранение…');
    expect(saveButton()).toBeDisabled();
    put.resolve(null);
    expect(await screen.findByText('Сохранено')).toHaveClass('success');
    expect(saveButton()).toHaveTextContent('Сохранить');
    expect(server.bodyOf('PUT /api/v1/objects/7')).toEqual({
      title: 'Дом у озера',
      price: null,
      ownerPrice: 8000000,
      totalArea: 120.5,
      rooms: 4,
      floor: null,
      floorsTotal: 2,
      description: null,
      address: { value: 'Тула, Ленина, 3', fiasId: null, lat: 54.19, lon: 37.61, postalCode: null },
      attributes: expect.objectContaining({ livingArea: 80, rentPeriod: 'LongTerm', mortgage: true, haggle: false }),
    });
    expect(window.location.hash).toBe('#/objects');
  });

  it('shows a failed save and keeps what was typed', async () => {
    const user = userEvent.setup();
    storedObjectServer({ 'PUT /api/v1/objects/7': failWith('Название слишком длинное') });
    await openCard(7);

    await user.type(field('Название'), '!!!');
    await user.click(saveButton());

    expect(await screen.findByText('Название слишком длинное')).toHaveClass('error');
    expect(field('Название').value).toBe('Дом у реки!!!');
    expect(screen.queryByText('Сохранено')).toBeNull();
  });

  it('asks before leaving with edits not saved, and not once they are saved', async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const server = storedObjectServer({ 'PUT /api/v1/objects/7': failWith('Сбой') });
    window.location.hash = '#/objects/7';
    await openCard(7);
    await waitFor(() => expect(saveButton()).toBeEnabled());

    await user.type(field('Название'), '!');
    await user.click(saveButton());
    await screen.findByText('Сбой');
    await user.click(screen.getByRole('button', { name: '← К списку' }));
    expect(confirm).toHaveBeenCalledWith('Есть несохранённые изменения. Уйти без сохранения?');
    expect(window.location.hash).toBe('#/objects/7');

    server.route('PUT /api/v1/objects/7', () => null);
    await user.click(saveButton());
    await screen.findByText('Сохранено');
    await user.click(screen.getByRole('button', { name: '← К списку' }));
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(window.location.hash).toBe('#/objects');
  });
});

describe('address suggestions', () => {
  const line = () => field('Адрес (подсказки DaData)');
  const typeLine = (text: string) => fireEvent.input(line(), { target: { value: text } });
  const SUGGEST = (text: string) => `GET /api/v1/geo/suggest?q=${encodeURIComponent(text)}`;
  const suggestRequests = (all: string[]) => all.filter((r) => r.includes('/geo/suggest'));

  afterEach(() => {
    vi.useRealTimers();
  });

  it('asks 280 ms after the last keystroke once the line has 3 characters', async () => {
    const server = newObjectServer({ [SUGGEST('Тул')]: () => [], [SUGGEST('Тула')]: () => [] });
    await openCard(null);
    vi.useFakeTimers();

    await typeLine('Ту');
    await vi.advanceTimersByTimeAsync(1000);
    expect(suggestRequests(server.requests())).toEqual([]);
    await typeLine('Тул');
    await vi.advanceTimersByTimeAsync(279);
    expect(suggestRequests(server.requests())).toEqual([]);
    await typeLine('Тула');
    await vi.advanceTimersByTimeAsync(279);
    expect(suggestRequests(server.requests())).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(suggestRequests(server.requests())).toEqual([SUGGEST('Тула')]);
  });

  it('fills the parts from a chosen suggestion and clears them again on typing, keeping the postal code', async () => {
    newObjectServer({
      [SUGGEST('Косая')]: () => [
        {
          value: 'Тульская обл, пгт Косая Гора, ул Гагарина, д 2',
          postalCode: '300903',
          region: 'Тульская',
          settlement: 'Косая Гора',
          street: 'Гагарина',
          house: '2',
          lat: 54.1,
          lon: 37.5,
        },
      ],
    });
    await openCard(null);
    vi.useFakeTimers();

    await typeLine('Косая');
    await vi.advanceTimersByTimeAsync(280);
    await fireEvent.click(screen.getByRole('option', { name: 'Тульская обл, пгт Косая Гора, ул Гагарина, д 2' }));

    expect(screen.queryByRole('listbox')).toBeNull();
    expect(line().value).toBe('Тульская обл, пгт Косая Гора, ул Гагарина, д 2');
    const parts = ['Регион', 'Населённый пункт', 'Индекс', 'Улица', 'Дом', 'Корпус', 'Кв'];
    expect(parts.map((label) => field(label).value)).toEqual([
      'Тульская',
      'Косая Гора',
      '300903',
      'Гагарина',
      '2',
      '',
      '',
    ]);
    expect(screen.getByText('📍 54.10000, 37.50000')).toBeInTheDocument();

    await typeLine('Тульская обл, пгт Косая Гора, ул Гагарина, д 2а');
    expect(parts.map((label) => field(label).value)).toEqual(['', '', '300903', '', '', '', '']);
    expect(screen.queryByText(/📍/)).toBeNull();
  });

  it('moves through the suggestions with the arrow keys and takes one with Enter', async () => {
    newObjectServer({
      [SUGGEST('Тве')]: () => [
        { value: 'г Москва, ул Тверская, д 1', city: 'Москва' },
        { value: 'г Москва, ул Тверская, д 18', city: 'Москва', house: '18' },
      ],
    });
    await openCard(null);
    await typeLine('Тве');
    const list = await screen.findByRole('listbox');

    await fireEvent.keyDown(line(), { key: 'ArrowDown' });
    await fireEvent.keyDown(line(), { key: 'ArrowDown' });
    expect(within(list).getAllByRole('option')[1]).toHaveAttribute('aria-selected', 'true');
    expect(line()).toHaveAttribute('aria-activedescendant', 'address-suggestion-1');
    await fireEvent.keyDown(line(), { key: 'Enter' });
    expect(line().value).toBe('г Москва, ул Тверская, д 18');
    expect(field('Дом').value).toBe('18');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('drops an answer for text that has changed since, and empties the list on failure or short text', async () => {
    const late = deferred<unknown>();
    const server = newObjectServer({
      [SUGGEST('Мос')]: () => late.promise,
      [SUGGEST('Моск')]: () => [{ value: 'г Москва' }],
      [SUGGEST('Моска')]: failWith('сервис подсказок недоступен'),
    });
    await openCard(null);
    vi.useFakeTimers();

    await typeLine('Мос');
    await vi.advanceTimersByTimeAsync(280);
    await typeLine('Моск');
    late.resolve([{ value: 'Мосальск' }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.queryByRole('listbox')).toBeNull();

    await vi.advanceTimersByTimeAsync(280);
    expect(
      within(screen.getByRole('listbox'))
        .getAllByRole('option')
        .map((o) => o.textContent?.trim()),
    ).toEqual(['г Москва']);

    // Focus shows the list again; nothing but the rules below hides it.
    await fireEvent.blur(line());
    await fireEvent.focus(line());
    expect(screen.getByRole('listbox')).toBeInTheDocument();

    await typeLine('Мо');
    expect(screen.queryByRole('listbox')).toBeNull();
    await fireEvent.focus(line());
    expect(screen.queryByRole('listbox')).toBeNull();

    await typeLine('Моска');
    await vi.advanceTimersByTimeAsync(280);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(document.querySelector('.error')).toBeNull();
    expect(suggestRequests(server.requests())).toEqual([SUGGEST('Мос'), SUGGEST('Моск'), SUGGEST('Моска')]);
  });
});
