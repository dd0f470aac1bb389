import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../testing/fakeHost';
import { Modal } from './modal.svelte';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('closing a modal with edits', () => {
  it.each([
    ['untouched', (m: Modal<{ name: string }>) => m.show({ name: 'a' }), false, false, false],
    ['edited, the user says no', (m: Modal<{ name: string }>) => (m.show({ name: 'a' }), (m.form.name = 'b')), false, true, true],
    ['edited, the user says yes', (m: Modal<{ name: string }>) => (m.show({ name: 'a' }), (m.form.name = 'b')), true, true, false],
    ['edited back to what it showed', (m: Modal<{ name: string }>) => (m.show({ name: 'a' }), (m.form.name = 'b'), (m.form.name = 'a')), false, false, false],
    ['a kept draft, edited', (m: Modal<{ name: string }>) => (m.reopen(), (m.form.name = 'b')), false, false, false],
  ])('%s: asks %s', (_name, prepare, answer, asks, staysOpen) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    const modal = new Modal({ name: '' });
    prepare(modal);
    modal.close();
    expect(confirm.mock.calls).toEqual(asks ? [['Есть несохранённые изменения. Уйти без сохранения?']] : []);
    expect(modal.open).toBe(staysOpen);
  });

  it('does not ask while the edits are being saved, nor when the save closes the modal', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const modal = new Modal({ name: '' });
    modal.show({ name: 'a' });
    modal.form.name = 'b';
    const answer = deferred<boolean>();
    const saving = modal.save(() => answer.promise);
    expect(modal.busy).toBe(true);
    expect(modal.changed).toBe(false);

    answer.resolve(true);
    expect((await saving)?.done).toBe(true);
    expect(modal.open).toBe(false);
    expect(confirm).not.toHaveBeenCalled();
  });

  it('keeps asking after a failed save', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const modal = new Modal({ name: '' });
    modal.show({ name: 'a' });
    modal.form.name = 'b';
    expect((await modal.save(async () => false))?.done).toBe(false);
    modal.close();
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(modal.open).toBe(true);
  });
});
