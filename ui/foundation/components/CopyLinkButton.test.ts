import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import CopyLinkButton from './CopyLinkButton.svelte';

describe('CopyLinkButton', () => {
  it.each([
    ['leads/5', 'velmar-crm://leads/5'],
    ['objects/7', 'velmar-crm://objects/7'],
    ['/clients/3', 'velmar-crm://clients/3'],
  ])('puts the link of %s on the clipboard and says so', async (route, link) => {
    const user = userEvent.setup(); // a clipboard of its own
    render(CopyLinkButton, { route });
    await user.click(screen.getByRole('button', { name: 'Скопировать ссылку' }));
    expect(await navigator.clipboard.readText()).toBe(link);
    expect(screen.getByRole('button')).toHaveTextContent('Ссылка скопирована');
  });

  it('says when the clipboard refused, and comes back to its label', async () => {
    const user = userEvent.setup();
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValue(new Error('denied'));
    render(CopyLinkButton, { route: 'leads/5' });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      await user.click(screen.getByRole('button'));
      expect(screen.getByRole('button')).toHaveTextContent('Не удалось скопировать');
      await vi.advanceTimersByTimeAsync(2000);
      expect(screen.getByRole('button')).toHaveTextContent('Скопировать ссылку');
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });
});
