// The object card with answers held back and released out of order: a save
// speaks only of what it sent, every action runs once per press, and an older
// list answer never lands after a newer one.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { newObjectServer, storedObjectServer } from './cardFixtures';
import ObjectCardPage from './ObjectCardPage.svelte';

const PUT = 'PUT /api/v1/objects/7';
const PHOTOS_GET = 'GET /api/v1/objects/7/photos';
const PHOTOS = [
  { id: 1, url: 'http://crm.test/f/1.jpg', fileName: 'фасад.jpg', isCover: true },
  { id: 2, url: 'http://crm.test/f/2.jpg', fileName: 'кухня.jpg', isCover: false },
];

const saveButton = () => screen.getByRole('button', { name: /^Сохран/ });
const successLine = () => document.querySelector('.success')?.textContent ?? null;
const photoOf = (name: string) => screen.getByAltText(name).closest('.photo') as HTMLElement;

async function openCard(id: number | null): Promise<void> {
  render(ObjectCardPage, { id });
  await screen.findByLabelText('Название');
  await waitFor(() => expect(saveButton()).toBeEnabled());
}

beforeEach(() => {
  window.location.hash = '#/objects/7';
});
afterEach(() => vi.restoreAllMocks());

describe('object card: a save speaks of what it sent', () => {
  it('text typed while the save runs stays, is not "Сохранено", and a later edit hides the line', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({ [PUT]: () => null });
    await openCard(7);

    const save = server.hold(PUT);
    await user.click(saveButton());
    await user.type(screen.getByLabelText('Описание'), 'Сад');
    await save.release();
    expect(screen.getByLabelText('Описание')).toHaveValue('Сад');
    expect(server.bodyOf(PUT)).toMatchObject({ title: 'Дом у реки', description: null });
    expect(successLine()).toBeNull();
    expect(saveButton()).toBeEnabled();

    await user.click(saveButton());
    await save.release();
    expect(server.bodyOf(PUT)).toMatchObject({ description: 'Сад' });
    expect(successLine()).toBe('Сохранено');
    await user.type(screen.getByLabelText('Название'), '!');
    expect(successLine()).toBeNull();
  });

  it('a double click on "Сохранить" sends one PUT', async () => {
    const user = userEvent.setup();
    const server = storedObjectServer({ [PUT]: () => null });
    await openCard(7);
    const save = server.hold(PUT);
    await user.dblClick(saveButton());
    await save.releaseAll();
    expect(server.requests().filter((r) => r === PUT)).toHaveLength(1);
  });

  it('a create answered after the card was left goes nowhere', async () => {
    const user = userEvent.setup();
    const server = newObjectServer({ 'POST /api/v1/objects': () => ({ id: 12 }) });
    window.location.hash = '#/objects/new';
    const { unmount } = render(ObjectCardPage, { id: null });
    await user.type(await screen.findByLabelText('Название'), 'Дача');
    const create = server.hold('POST /api/v1/objects');
    await user.click(saveButton());
    unmount();
    window.location.hash = '#/objects';
    await create.release();
    expect(window.location.hash).toBe('#/objects');
  });
});

describe('object card: one request per press', () => {
  it.each([
    ['"Удалить объект" after OK', () => screen.getByRole('button', { name: 'Удалить объект' }), 'DELETE /api/v1/objects/7'],
    ['a photo\'s "✕"', () => within(photoOf('кухня.jpg')).getByTitle('Удалить'), 'DELETE /api/v1/objects/7/photos/2'],
    ['"Сделать обложкой"', () => within(photoOf('кухня.jpg')).getByTitle('Сделать обложкой'), 'PATCH /api/v1/objects/7/photos/2/cover'],
  ])('%s: disabled while it runs, a second press sends nothing', async (_, button, key) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const server = storedObjectServer({ [PHOTOS_GET]: () => PHOTOS, [key]: () => null });
    await openCard(7);

    const action = server.hold(key);
    const pressed = button();
    await fireEvent.click(pressed);
    expect(pressed).toBeDisabled();
    await fireEvent.click(pressed);
    await action.releaseAll();
    await waitFor(() => expect(server.requests().filter((r) => r === key)).toEqual([key]));
    expect(confirm.mock.calls.length).toBe(key === 'DELETE /api/v1/objects/7' ? 1 : 0);
  });

  it('"+ Добавить" is disabled while its dialog is open: a second press opens no second dialog', async () => {
    const dialog = deferred<unknown>();
    const server = storedObjectServer({}, { 'plugin:dialog|open': () => dialog.promise });
    await openCard(7);

    const add = screen.getByRole('button', { name: '+ Добавить' });
    await fireEvent.click(add);
    expect(add).toBeDisabled();
    await fireEvent.click(add);
    dialog.resolve(null);
    await waitFor(() => expect(add).toBeEnabled());
    expect(server.host.callsOf('plugin:dialog|open')).toHaveLength(1);
  });
});

describe('object card: lists answered out of order', () => {
  it('the photos of an older reload never land after a newer one', async () => {
    let stored = PHOTOS;
    const server = storedObjectServer({
      [PHOTOS_GET]: () => stored,
      'PATCH /api/v1/objects/7/photos/2/cover': () => null,
      'DELETE /api/v1/objects/7/photos/1': () => null,
    });
    await openCard(7);

    const reloads = server.hold(PHOTOS_GET);
    stored = [{ ...PHOTOS[1]!, isCover: true }, { ...PHOTOS[0]!, isCover: false }];
    await fireEvent.click(within(photoOf('кухня.jpg')).getByTitle('Сделать обложкой'));
    await waitFor(() => expect(reloads.count).toBe(1));
    stored = [{ ...PHOTOS[1]!, isCover: true }];
    await fireEvent.click(within(photoOf('фасад.jpg')).getByTitle('Удалить'));
    await waitFor(() => expect(reloads.count).toBe(2));

    await reloads.release(1);
    await reloads.release();
    expect(screen.queryByAltText('фасад.jpg')).toBeNull();
    expect(within(photoOf('кухня.jpg')).getByText('Обложка')).toBeInTheDocument();
  });
});
