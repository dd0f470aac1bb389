import { mount } from 'svelte';
import App from './App.svelte';
import { followDesktopContrast } from './contrast';
import { answerWindowClose } from '../foundation/toolkit/windowClose';
import '../foundation/theme/theme.css';

followDesktopContrast();
answerWindowClose();
const container = document.getElementById('app');
if (container) mount(App, { target: container });
