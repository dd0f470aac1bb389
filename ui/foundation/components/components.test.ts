import { fireEvent, render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { createRawSnippet } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import ModalForm from './ModalForm.svelte';
import Pager from './Pager.svelte';

const body = createRawSnippet(() => ({ render: () => '<input aria-label="Название" />' }));

function openModal(props: { busy?: boolean; canSubmit?: boolean } = {}) {
  const onclose = vi.fn();
  const onsubmit = vi.fn();
  render(ModalForm, {
    title: 'Новая задача',
    submitLabel: 'Создать',
    busyLabel: 'Создание…',
    busy: props.busy ?? false,
    canSubmit: props.canSubmit,
    onclose,
    onsubmit,
    children: body,
  });
  return { onclose, onsubmit, user: userEvent.setup() };
}

describe('ModalForm', () => {
  it('has a head with the title and ×, the fields, and Отмена before the primary button', () => {
    openModal();
    expect(document.querySelector('.modal-bg > .modal')).not.toBeNull();
    expect(screen.getByRole('heading', { name: 'Новая задача' })).toBeInTheDocument();
    expect(document.querySelector('.modal-head .x')).toHaveTextContent('×');
    expect(screen.getByLabelText('Название').closest('.modal-body')).not.toBeNull();
    const foot = [...document.querySelectorAll('.modal-foot button')].map((b) => b.textContent);
    expect(foot).toEqual(['Отмена', 'Создать']);
  });

  it.each([
    ['×', () => document.querySelector('.x') as HTMLElement],
    ['Отмена', () => screen.getByRole('button', { name: 'Отмена' })],
    ['the overlay', () => document.querySelector('.modal-bg') as HTMLElement],
  ])('closes without saving on %s', async (_, target) => {
    const { onclose, onsubmit, user } = openModal();
    await user.click(target());
    expect(onclose).toHaveBeenCalledOnce();
    expect(onsubmit).not.toHaveBeenCalled();
  });

  it('stays open on clicks inside the box and on a press that began inside it', async () => {
    const { onclose, user } = openModal();
    await user.click(screen.getByLabelText('Название'));
    await user.click(document.querySelector('.modal-body') as HTMLElement);
    // Selecting text in the box and releasing over the overlay.
    await fireEvent.mouseDown(screen.getByLabelText('Название'));
    await fireEvent.click(document.querySelector('.modal-bg') as HTMLElement);
    await user.keyboard('{Escape}');
    expect(onclose).not.toHaveBeenCalled();
  });

  it.each([
    [{}, 'Создать', true],
    [{ canSubmit: false }, 'Создать', false],
    [{ busy: true }, 'Создание…', false],
  ])('primary button with %j reads %j and submits: %s', async (props, label, submits) => {
    const { onsubmit, user } = openModal(props);
    const primary = document.querySelector('.modal-foot .btn.primary') as HTMLButtonElement;
    expect(primary).toHaveTextContent(label);
    expect(primary.disabled).toBe(!submits);
    await user.click(primary);
    await user.type(screen.getByLabelText('Название'), 'x{Enter}');
    expect(onsubmit).toHaveBeenCalledTimes(submits ? 2 : 0);
  });
});

describe('ModalForm focus', () => {
  it('moves focus to the first field on opening and back to the opener on closing', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const { unmount } = render(ModalForm, {
      title: 'Новая задача',
      submitLabel: 'Создать',
      busyLabel: 'Создание…',
      busy: false,
      onclose: () => {},
      onsubmit: () => {},
      children: body,
    });
    expect(screen.getByLabelText('Название')).toHaveFocus();
    unmount();
    expect(opener).toHaveFocus();
    opener.remove();
  });
});

describe('Pager', () => {
  it.each([
    [1, 0],
    [1, 20],
  ])('is hidden on page %i of %i rows', (page, total) => {
    render(Pager, { page, total, onpage: vi.fn() });
    expect(document.querySelector('.pager')).toBeNull();
  });

  it.each([
    [1, 21, 'Стр. 1 из 2 · всего 21', true, false],
    [2, 41, 'Стр. 2 из 3 · всего 41', false, false],
    [3, 41, 'Стр. 3 из 3 · всего 41', false, true],
  ])('page %i of %i rows reads %j', async (page, total, text, firstPage, lastPage) => {
    const onpage = vi.fn();
    render(Pager, { page, total, onpage });
    const pager = document.querySelector('.pager') as HTMLElement;
    expect([...pager.children].map((child) => child.textContent)).toEqual(['← Назад', text, 'Вперёд →']);
    const back = screen.getByRole<HTMLButtonElement>('button', { name: '← Назад' });
    const next = screen.getByRole<HTMLButtonElement>('button', { name: 'Вперёд →' });
    expect(back.disabled).toBe(firstPage);
    expect(next.disabled).toBe(lastPage);
    const user = userEvent.setup();
    await user.click(back);
    await user.click(next);
    expect(onpage.mock.calls).toEqual([...(firstPage ? [] : [[page - 1]]), ...(lastPage ? [] : [[page + 1]])]);
  });
});
